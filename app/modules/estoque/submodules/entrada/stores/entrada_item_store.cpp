/*
 * Holds one editable entry item and derives what its line shows. Quantity, cost and product are
 * observables, and the Computed members are lambdas that read them, falling back on the invoice
 * line where no product is linked. EntradaItemFactory::fromDto builds the store from a DTO and
 * toDto turns the edited state back into one. The lambdas capture `this`, so a copied store would
 * compute from the original's fields; hence the deleted copy operations.
 */
#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"

#include "modules/produto/stores/produto_store.h"
#include "utilvano/extensions/double_extension.h"

// The line total is rounded here, per item: 3 units at 3.333 give 9.999, shown and saved as 10.00.
EntradaItemStore::EntradaItemStore(Args a)
    : base(a.base ? *a.base : BaseStoreFields()),
      idEntrada(std::move(a.idEntrada)),
      quantidade(a.quantidade),
      precoCusto(a.precoCusto),
      produto(std::move(a.produto)),
      numeroItemNotaFiscal(std::move(a.numeroItemNotaFiscal)),
      notaFiscalCompraProduto(std::move(a.notaFiscalCompraProduto)),
      produtoFornecedor(std::move(a.produtoFornecedor)),
      precoCustoTotal([this] { return DoubleExtension::toRound(precoCusto() * quantidade(), 2); }),
      produtoVinculado([this] { return produto() != nullptr; }),
      descricaoProduto([this] {
          // A linked product with an empty description also falls through to the invoice line's
          // text.
          const auto& p = produto();
          if (p && !p->descricao().isEmpty()) return p->descricao();
          if (notaFiscalCompraProduto) return notaFiscalCompraProduto->descricao();
          return QStringLiteral("Produto não identificado");
      }),
      codigoBarras([this]() -> std::optional<QString> {
          if (!notaFiscalCompraProduto) return std::nullopt;
          return barrasPara(notaFiscalCompraProduto->eanTrib());
      }),
      codigoBarrasDisplay([this]() -> std::optional<QString> {
          if (!notaFiscalCompraProduto) return std::nullopt;
          return barrasPara(notaFiscalCompraProduto->eanTribDisplay());
      }),
      numeroCasasDecimaisQuantidade([this] {
          // The product's own setting wins. Without a product the decimals come from the invoice
          // quantity, and without an invoice line from the quantity typed in.
          if (const auto& p = produto()) return p->numeroCasasDecimaisEstoque();
          if (notaFiscalCompraProduto) return DoubleExtension::getQtdDecimals(notaFiscalCompraProduto->qtd());
          return DoubleExtension::getQtdDecimals(quantidade());
      }),
      quantidadeDisplay([this] {
          QString texto = DoubleExtension::numberFormat(quantidade(), numeroCasasDecimaisQuantidade());
          if (const auto& p = produto()) {
              const auto& unidade = p->prodUnidade();
              texto += QLatin1Char(' ') + (unidade ? unidade->descricao().value_or(QString()) : QString());
          }
          return texto;
      }),
      analytics_(a.analytics.value_or(EntradaItemAnalytics{}))
{
}

EntradaItemStore::~EntradaItemStore() = default;

// Looks through the linked product's barcodes for the invoice's code and returns the match; with
// no product or no match the invoice's code is returned. Null entries and products without a
// barcode list are skipped.
std::optional<QString> EntradaItemStore::barrasPara(const std::optional<QString>& ean) const
{
    if (const auto& p = produto(); p && p->codigosBarras) {
        for (const auto& c : p->codigosBarras->items())
            if (c && c->codigoBarra() && c->codigoBarra() == ean) return c->codigoBarra();
    }
    return ean;
}

QString EntradaItemStore::descricaoUnidadeNotaFiscal() const
{
    return notaFiscalCompraProduto ? notaFiscalCompraProduto->unidadeTrib() : QString();
}

// The total saved is the computed one, so it agrees with the cost and quantity saved beside it.
// Without a linked product the DTO's produto stays empty, which the item repository's validation
// rejects.
EntradaItemDto EntradaItemStore::toDto() const
{
    EntradaItemDto d;
    d.base = base.toBaseDtoFields();
    d.idEntrada = idEntrada;
    d.quantidade = quantidade.peek();
    d.precoCusto = precoCusto.peek();
    d.precoCustoTotal = precoCustoTotal.peek();
    d.numeroItemNotaFiscal = numeroItemNotaFiscal;
    d.notaFiscalCompraProduto = notaFiscalCompraProduto;
    if (const auto& p = produto.peek()) d.produto = p->toDto();
    d.produtoFornecedor = produtoFornecedor;
    d.analytics = analytics_;
    return d;
}

QString EntradaItemStore::toString() const
{
    const auto opt = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); };
    // Each arg call fills the lowest-numbered markers still open, so the calls must keep the order
    // of %1 to %10.
    return QStringLiteral("quantidade: %1,\nprecoCusto: %2,\nproduto: %3,\ndescricaoProduto: %4,\ncodigoBarras: %5,\n"
                          "codigoBarrasDisplay: %6,\nprodutoVinculado: %7,\nnumeroCasasDecimaisQuantidade: %8,\n"
                          "quantidadeDisplay: %9,\nprecoCustoTotal: %10")
        .arg(quantidade.peek())
        .arg(precoCusto.peek())
        .arg(produto.peek() ? produto.peek()->descricao.peek() : QStringLiteral("null"), descricaoProduto.peek(),
             opt(codigoBarras.peek()), opt(codigoBarrasDisplay.peek()),
             produtoVinculado.peek() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(numeroCasasDecimaisQuantidade.peek())
        .arg(quantidadeDisplay.peek())
        .arg(precoCustoTotal.peek());
}

std::shared_ptr<EntradaItemStore> EntradaItemFactory::fromDto(const EntradaItemDto& d)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(d.base);
    // Args is filled by position; this list has to follow the order in which the struct declares
    // its fields.
    return std::make_shared<EntradaItemStore>(EntradaItemStore::Args{
        d.analytics, base, d.idEntrada, d.numeroItemNotaFiscal, d.precoCusto,
        d.produto ? ProdutoStoreFactory::fromDto(*d.produto) : nullptr, d.produtoFornecedor, d.notaFiscalCompraProduto,
        d.quantidade});
}
