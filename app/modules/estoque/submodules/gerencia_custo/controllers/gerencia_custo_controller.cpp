/*
 * Groups the items of a stock entry by product and builds one cost row for each product, plus info
 * rows for the same product at other costs. load must run before save, which reads the entry that
 * load stores. The complete list stays in gerenciaCustos_, and the filter derives the displayed
 * list from it. Both lists share the same row pointers, so an edit made on screen is also in what
 * save sends.
 */
#include "modules/estoque/submodules/gerencia_custo/controllers/gerencia_custo_controller.h"

#include <map>

#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/gerencia_custo/stores/gerencia_custo_store.h"
#include "modules/produto/dtos/enum_tipo_produto_composicao.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/classes/background.h"

GerenciaCustoController::GerenciaCustoController(std::shared_ptr<IEstoqueFinalizacaoEntradaService> service)
    : apenasComPrecoCustoAlterado([this] { return apenasComPrecoCustoAlterado_(); }), service_(std::move(service))
{
}

GerenciaCustoController::~GerenciaCustoController() = default;

// Works on two clones of the item's product: referencia keeps the current cost, price and margin
// for comparison, while calculo receives the new cost and is recalculated. The item must have a
// product, since the pointer is dereferenced without a check.
GerenciaCustoController::Linha GerenciaCustoController::montarGerenciaCustos(const EntradaItemStore& item)
{
    const std::shared_ptr<ProdutoStore>& produto = item.produto.peek();
    const double custo = item.precoCusto.peek();
    std::shared_ptr<ProdutoStore> referencia = produto->clone();
    std::shared_ptr<ProdutoStore> calculo = produto->clone();
    calculo->setPrecoCusto(custo);
    // A NaN margin counts as set: the margin is kept and the price follows the new cost.
    if (!(referencia->margem.peek() == 0)) {
        calculo->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::Margem);
    } else {
        // With a margin of 0 the current price is kept and the calculation starts from it. The
        // price comes from the untouched clone, so it does not depend on what setPrecoCusto did to
        // this one.
        calculo->setPrecoVenda(referencia->precoVenda.peek());
        calculo->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::PrecoVenda);
    }
    return std::make_shared<GerenciaCustoStore>(referencia, custo, calculo->precoVenda.peek(), calculo->margem.peek());
}

void GerenciaCustoController::load(std::shared_ptr<EntradaStore> entrada)
{
    entrada_ = std::move(entrada);
    // Groups in the order of their first item; items in entry order inside each.
    std::vector<QString> ordem;
    std::map<QString, std::vector<std::shared_ptr<EntradaItemStore>>> grupos;
    for (const auto& item : entrada_->itens.items()) {
        const auto& produto = item->produto.peek();
        // The prefixes keep the two kinds of id apart: product 7 gives "p:7" and item 7 gives
        // "i:7", so they do not fall into one group.
        const QString chave = produto && produto->base.id ? QStringLiteral("p:") + *produto->base.id
                                                         : QStringLiteral("i:") + item->base.id.value_or(QString());
        // try_emplace adds an empty group only for a new key. The map sorts by key, so ordem is
        // what remembers the order of arrival.
        auto [it, novo] = grupos.try_emplace(chave);
        if (novo) ordem.push_back(chave);
        it->second.push_back(item);
    }
    std::vector<Linha> linhas;
    std::vector<Linha> iguais;
    for (const QString& chave : ordem) {
        std::shared_ptr<EntradaItemStore> escolhido;
        for (const auto& item : grupos[chave]) {
            if (!item->produto.peek()) continue;
            // The negated comparison also replaces on equal costs: with 10, 12, 12 the second 12
            // is chosen.
            if (!escolhido || !(escolhido->precoCusto.peek() > item->precoCusto.peek())) escolhido = item;
        }
        // An item without product has no row: the finalisation refuses it.
        if (!escolhido) continue;
        linhas.push_back(montarGerenciaCustos(*escolhido));
        for (const auto& item : grupos[chave]) {
            if (item == escolhido || !item->produto.peek() || item->base.id == escolhido->base.id) continue;
            // Only a different cost gives an info row: with 10, 12, 12 there is one, for the 10.
            if (item->precoCusto.peek() != escolhido->precoCusto.peek()) iguais.push_back(montarGerenciaCustos(*item));
        }
    }
    action([&] {
        // linhas is copied here and moved only into the last list. Moving it here would leave the
        // display without rows.
        gerenciaCustos_.set(linhas);
        gerenciaCustosItensIguais.set(std::move(iguais));
        gerenciaCustosDisplay.set(std::move(linhas));
    });
}

void GerenciaCustoController::setApenasComPrecoCustoAlterado(bool value)
{
    // The filter always starts from the complete list, so switching it off brings back the hidden
    // rows with their edits.
    action([&] {
        apenasComPrecoCustoAlterado_ = value;
        std::vector<Linha> exibidas;
        for (const Linha& l : gerenciaCustos_.items())
            if (!value || l->temAlteracaoPrecoCusto.peek()) exibidas.push_back(l);
        gerenciaCustosDisplay.set(std::move(exibidas));
    });
}

// The info rows are matched by product id, but the row itself by address. A clone of the row would
// therefore get only the info rows.
std::vector<GerenciaCustoController::Linha> GerenciaCustoController::itensIguais(const GerenciaCustoStore& linha) const
{
    std::vector<Linha> r;
    for (const Linha& l : gerenciaCustosItensIguais.items())
        if (l->idProduto() == linha.idProduto()) r.push_back(l);
    for (const Linha& l : gerenciaCustos_.items())
        if (l.get() == &linha) r.push_back(l);
    return r;
}

bool GerenciaCustoController::temItensIguais(const GerenciaCustoStore& linha) const
{
    for (const Linha& l : gerenciaCustosItensIguais.items())
        if (l->idProduto() == linha.idProduto()) return true;
    return false;
}

int GerenciaCustoController::quantidadeMargemNaoPositiva() const
{
    int n = 0;
    for (const Linha& l : gerenciaCustosDisplay.items())
        if (l->margem.peek() <= 0) ++n;
    return n;
}

// The quantity only chooses between singular and plural and does not appear in the text: 1 gives
// "Existe produto", 2 gives "Existem produtos".
QString GerenciaCustoController::perguntaMargem(int quantidade)
{
    return (quantidade < 2 ? QStringLiteral("Existe produto") : QStringLiteral("Existem produtos")) +
           QStringLiteral(" com margem menor ou igual a zero. Deseja continuar mesmo assim?");
}

QCoro::Task<EstoqueFinalizacaoEntradaDto> GerenciaCustoController::save()
{
    std::vector<GerenciaCustoDto> linhas;
    for (const Linha& l : gerenciaCustos_.items()) linhas.push_back(l->toDto());
    auto service = service_;
    // Built here, on this thread: the copy with new ids goes through the entry's stores. Its reads
    // are a few local queries; only the sending and the writing go to a worker.
    if (preparada_) service->atualizarPrecos(*preparada_, linhas);
    else preparada_ = service->preparar(linhas, entrada_->toDto());
    // The worker gets its own copy and a shared pointer to the service, so it does not touch
    // preparada_ while it runs.
    const EstoqueFinalizacaoPreparada enviada = *preparada_;
    auto executar = [service, enviada] { return service->executar(enviada); };
    QCoro::Task<EstoqueFinalizacaoEntradaDto> executando = Background::run(executar);
    EstoqueFinalizacaoEntradaDto resultado = co_await std::move(executando);
    // Reached only when the execution did not throw. After an exception preparada_ stays filled,
    // and the next save takes the atualizarPrecos branch instead of preparing again. The
    // controller must still exist when the coroutine resumes here.
    preparada_.reset();
    co_return resultado;
}

QString GerenciaCustoController::toString() const
{
    const auto lista = [](const std::vector<Linha>& v) {
        QStringList s;
        for (const Linha& l : v) s << l->toString();
        return QStringLiteral("[") + s.join(QStringLiteral(", ")) + QStringLiteral("]");
    };
    return QStringLiteral("gerenciaCustosDisplay: ") + lista(gerenciaCustosDisplay.items()) + u'\n' +
           QStringLiteral("gerenciaCustosItensIguais: ") + lista(gerenciaCustosItensIguais.items()) + u'\n' +
           QStringLiteral("apenasComPrecoCustoAlterado: ") + (apenasComPrecoCustoAlterado_.peek() ? QStringLiteral("true") : QStringLiteral("false"));
}
