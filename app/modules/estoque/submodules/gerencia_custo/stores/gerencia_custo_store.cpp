/*
 * Keeps a row's sale price and margin consistent with its total cost, which is the unit cost
 * raised by the reference product's other costs. Setting one figure stores it and derives the
 * other inside the same action, at full precision. The comparison flags are computed from the row
 * and the reference product. The field texts are filled only at construction here, so code that
 * sets a figure must also rewrite them.
 */
#include "modules/estoque/submodules/gerencia_custo/stores/gerencia_custo_store.h"

#include "modules/produto/stores/produto_store.h"
#include "utilvano/extensions/double_extension.h"

namespace {

QString boolTexto(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// The computed members capture this, which is why the class cannot be copied. idProduto_ is read
// once and stays empty for a null product or one without an id; custoTotal and the conversions
// dereference the product, so they need one.
GerenciaCustoStore::GerenciaCustoStore(std::shared_ptr<ProdutoStore> produtoRef, double custo, double venda, double margemInicial)
    : produto(std::move(produtoRef)),
      precoCusto(custo),
      precoVenda(venda),
      margem(margemInicial),
      precoVendaController{DoubleExtension::moneyWithoutSymbol(venda)},
      margemController{DoubleExtension::moneyWithoutSymbol(margemInicial)},
      outrosCustos([this] { return produto()->outrosCustos(); }),
      aumentouPrecoCusto([this] { return precoCusto() > produto()->precoCusto(); }),
      diminuiuPrecoCusto([this] { return precoCusto() < produto()->precoCusto(); }),
      temAlteracaoPrecoCusto([this] { return aumentouPrecoCusto() || diminuiuPrecoCusto(); }),
      aumentouPrecoVenda([this] { return precoVenda() > produto()->precoVenda(); }),
      diminuiuPrecoVenda([this] { return precoVenda() < produto()->precoVenda(); }),
      temAlteracaoPrecoVenda([this] { return aumentouPrecoVenda() || diminuiuPrecoVenda(); }),
      aumentouMargem([this] { return margem() > produto()->margem(); }),
      diminuiuMargem([this] { return margem() < produto()->margem(); }),
      temAlteracaoMargem([this] { return aumentouMargem() || diminuiuMargem(); }),
      idProduto_(produto.peek() && produto.peek()->base.id ? *produto.peek()->base.id : QString())
{
}

GerenciaCustoStore::~GerenciaCustoStore() = default;

// A cost of 50 with other costs of 10 percent gives 55.
double GerenciaCustoStore::custoTotal() const { return precoCusto.peek() * (1 + produto.peek()->outrosCustos.peek() / 100); }

const QString& GerenciaCustoStore::idProduto() const { return idProduto_; }

void GerenciaCustoStore::setPrecoVenda(double value)
{
    action([&] {
        precoVenda = value;
        calcularMargem();
    });
}

void GerenciaCustoStore::setMargem(double value)
{
    action([&] {
        margem = value;
        calcularPrecoVenda();
    });
}

// Margin is the markup over total cost: a price of 66 on 55 gives 66 * 100 / 55 - 100 = 20. A
// total of zero or less would make the division meaningless, so the margin becomes 0.
void GerenciaCustoStore::calcularMargem()
{
    action([&] {
        const double t = custoTotal();
        // NaN fails the test and gives 0 as well.
        if (t > 0) margem = precoVenda.peek() * 100 / custoTotal() - 100;
        else margem = 0.0;
    });
}

// The inverse of calcularMargem: 55 with a margin of 20 gives 66. With a zero total cost the price
// is 0 whatever the margin, and the margin keeps the value that was set.
void GerenciaCustoStore::calcularPrecoVenda()
{
    action([&] { precoVenda = custoTotal() * (1 + margem.peek() / 100); });
}

GerenciaCustoDto GerenciaCustoStore::toDto() const
{
    return {produto.peek()->toDto(), precoCusto.peek(), precoVenda.peek(), margem.peek()};
}

// Goes through the constructor so that the computed members of the copy are bound to the copy.
std::shared_ptr<GerenciaCustoStore> GerenciaCustoStore::clone() const
{
    return std::make_shared<GerenciaCustoStore>(produto.peek()->clone(), precoCusto.peek(), precoVenda.peek(), margem.peek());
}

QString GerenciaCustoStore::toString() const
{
    // Seventeen significant digits identify a double exactly, so 0.1 prints as
    // 0.10000000000000001.
    const auto num = [](double v) { return QString::number(v, 'g', 17); };
    QString s;
    s += QStringLiteral("produto: ") + produto.peek()->descricao.peek() + u'\n';
    s += QStringLiteral("precoCusto: ") + num(precoCusto.peek()) + u'\n';
    s += QStringLiteral("precoVenda: ") + num(precoVenda.peek()) + u'\n';
    s += QStringLiteral("margem: ") + num(margem.peek()) + u'\n';
    s += QStringLiteral("aumentouPrecoCusto: ") + boolTexto(aumentouPrecoCusto.peek()) + u'\n';
    s += QStringLiteral("diminuiuPrecoCusto: ") + boolTexto(diminuiuPrecoCusto.peek()) + u'\n';
    s += QStringLiteral("temAlteracaoPrecoCusto: ") + boolTexto(temAlteracaoPrecoCusto.peek()) + u'\n';
    s += QStringLiteral("aumentouPrecoVenda: ") + boolTexto(aumentouPrecoVenda.peek()) + u'\n';
    s += QStringLiteral("diminuiuPrecoVenda: ") + boolTexto(diminuiuPrecoVenda.peek()) + u'\n';
    s += QStringLiteral("temAlteracaoPrecoVenda: ") + boolTexto(temAlteracaoPrecoVenda.peek()) + u'\n';
    s += QStringLiteral("aumentouMargem: ") + boolTexto(aumentouMargem.peek()) + u'\n';
    s += QStringLiteral("diminuiuMargem: ") + boolTexto(diminuiuMargem.peek()) + u'\n';
    s += QStringLiteral("temAlteracaoMargem: ") + boolTexto(temAlteracaoMargem.peek()) + u'\n';
    s += QStringLiteral("outrosCustos: ") + num(outrosCustos.peek());
    return s;
}
