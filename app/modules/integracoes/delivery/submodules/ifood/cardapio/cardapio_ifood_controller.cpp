/*
 * Drives a screen where products are marked as sold on the marketplace, then saved and
 * synchronised. load() fills the full list, the displayed list and a snapshot of the flags;
 * filter() narrows only the displayed list. Both lists hold the same shared products, so a mark
 * made under a filter also shows in the full one. salvar() compares that full list with the
 * snapshot and writes just the products that differ. Reading, saving and synchronising run on the
 * Background pool, with the coroutine awaiting the result.
 */
#include "modules/integracoes/delivery/submodules/ifood/cardapio/cardapio_ifood_controller.h"

#include <unordered_map>

#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/dtos/sincronizacao_ifood_dto.h"
#include "modules/produto/services/produto_service.h"
#include "shared/classes/background.h"
#include "shared/repositories/json_patch_document.h"
#include "utilvano/extensions/ordenar_por_chave.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Clears the flag however the block ends.
struct Carregando {
    explicit Carregando(Observable<bool>& f) : flag(f) { flag = true; }
    ~Carregando() { flag = false; }
    Observable<bool>& flag;
};

// Key for both sorting and searching, so the two treat accents and case alike; a product without a
// description gets an empty key.
QString chave(const ProdutoDto& p) { return removerAcentos(p.descricao.value_or(QString())).toLower(); }

}  // namespace

CardapioIFoodController::CardapioIFoodController(std::shared_ptr<ProdutoService> produtos,
                                                 std::shared_ptr<ISincronizacaoIFoodService> sincronizacao)
    : service_(std::move(produtos)), sincronizacao_(std::move(sincronizacao))
{
}

CardapioIFoodController::~CardapioIFoodController() = default;

void CardapioIFoodController::ordenar(std::vector<Produto>& lista)
{
    ordenarPorChave(lista, [](const Produto& p) { return chave(*p); });
}

// Copies ids and flags by value, because marking edits the shared products in place and would
// otherwise change the reference too.
void CardapioIFoodController::tirarRetrato()
{
    retrato_.clear();
    retrato_.reserve(produtos_.size());
    for (const Produto& p : produtos_) retrato_.emplace_back(p->base.id.value_or(QString()), p->vendidoNoIFood);
}

QCoro::Task<void> CardapioIFoodController::load()
{
    // Lives in the coroutine frame, so the flag stays true across the co_await and is cleared even
    // if the read throws.
    Carregando c(isLoading);
    // The task captures its own shared_ptr instead of `this`, which keeps the service alive while
    // the pool uses it.
    auto service = service_;
    // The read and the sort on the pool: the list of a large catalogue would stall the screen.
    QCoro::Task<std::vector<Produto>> t = Background::run([service] {
        std::vector<Produto> lista;
        for (ProdutoDto& p : service->getAll()) lista.push_back(std::make_shared<ProdutoDto>(std::move(p)));
        ordenar(lista);
        return lista;
    });
    std::vector<Produto> lista = co_await std::move(t);
    // The members change only after the await, so a failed read leaves the previous list and
    // snapshot as they were.
    produtos_ = std::move(lista);
    tirarRetrato();
    produtosDisplayed = produtos_;
}

// Starts from the full list each time, not from the last result. A barcode held by exactly one
// product wins; otherwise every word must occur in the description, in any order: "leite caf"
// finds "Café com Leite".
void CardapioIFoodController::filter(const std::optional<QString>& texto)
{
    Carregando c(isLoading);
    const QString t = removerAcentos(texto.value_or(QString()));
    if (t.trimmed().isEmpty()) {
        produtosDisplayed = produtos_;
        return;
    }
    std::vector<Produto> porCodigo;
    for (const Produto& p : produtos_)
        for (const ProdCodBarrasDto& cb : p->codigosBarras)
            if (cb.codigoBarra == t) {
                porCodigo.push_back(p);
                // One hit per product is enough; a code repeated within the same product must not
                // count as two products.
                break;
            }
    // A code two products share falls back to the words.
    if (porCodigo.size() == 1) {
        produtosDisplayed = std::move(porCodigo);
        return;
    }
    std::vector<Produto> exibidos = produtos_;
    for (const QString& palavra : t.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString w = palavra.toLower();
        std::erase_if(exibidos, [&](const Produto& p) { return !chave(*p).contains(w); });
    }
    produtosDisplayed = std::move(exibidos);
}

bool CardapioIFoodController::setOnChanged()
{
    onChanged = true;
    return true;
}

void CardapioIFoodController::marcar(const Produto& produto, bool vendido)
{
    setOnChanged();
    produto->vendidoNoIFood = vendido;
    // The flag is a plain field inside a shared product, so setting it changes no observable;
    // raising this counter does.
    marcacoes = marcacoes.peek() + 1;
}

// Works on the displayed products only: with a filter on, those hidden by it keep their flags.
void CardapioIFoodController::marcarTodos(bool vendido)
{
    setOnChanged();
    for (const Produto& p : produtosDisplayed.peek()) p->vendidoNoIFood = vendido;
    marcacoes = marcacoes.peek() + 1;
}

bool CardapioIFoodController::todosMarcados() const
{
    const std::vector<Produto>& exibidos = produtosDisplayed.peek();
    // all_of is true for an empty range, so the first test keeps an empty list from counting as
    // all marked.
    return !exibidos.empty() && std::all_of(exibidos.begin(), exibidos.end(), [](const Produto& p) { return p->vendidoNoIFood; });
}

// Compares with the snapshot rather than recording clicks: a product marked and then unmarked
// again is left out. It goes through the full list, so changes hidden by the current filter are
// included.
std::vector<ProdutoDto> CardapioIFoodController::alterados() const
{
    std::unordered_map<QString, bool> antes;
    antes.reserve(retrato_.size());
    for (const auto& [id, vendido] : retrato_) antes.emplace(id, vendido);
    std::vector<ProdutoDto> lista;
    for (const Produto& p : produtos_) {
        const auto it = antes.find(p->base.id.value_or(QString()));
        if (it != antes.end() && it->second != p->vendidoNoIFood) lista.push_back(*p);
    }
    return lista;
}

QCoro::Task<void> CardapioIFoodController::salvar()
{
    // These are copies of the products, so the pool works on its own data and not on the objects
    // the screen shows.
    std::vector<ProdutoDto> alterados = this->alterados();
    if (!alterados.empty()) {
        auto service = service_;
        auto sincronizacao = sincronizacao_;
        // mutable is needed because saveOrUpdate is given the captured products through a
        // non-const reference.
        QCoro::Task<void> t = Background::run([service, sincronizacao, alterados]() mutable {
            if (BaseCentralizadaContext::ativada()) {
                // One patch to the base; the triggers do not queue a patched row, so the queue
                // rows are written here (a multi-flavour subgroup once, however many flavours).
                std::vector<Operations> ops;
                ops.reserve(alterados.size());
                for (const ProdutoDto& p : alterados) {
                    ops.push_back({QStringLiteral("VendidoNoIFood"), nlohmann::ordered_json(p.vendidoNoIFood), p.base.id.value_or(QString()), 0});
                    SincronizacaoIFoodDto s;
                    // Flavours are queued under their subgroup's id, so several changed ones can
                    // name the same entity; podeSalvarSincronizacao is asked before each such row.
                    // Other products are queued under their own id without that question.
                    if (p.tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) {
                        s.nomeEntidade = QStringLiteral("prod_subgrupo");
                        s.idEntidade = p.prodSubgrupo->base.id.value_or(QString());
                        if (sincronizacao->podeSalvarSincronizacao(s)) sincronizacao->save(s);
                    } else {
                        s.nomeEntidade = QStringLiteral("produto");
                        s.idEntidade = p.base.id.value_or(QString());
                        sincronizacao->save(s);
                    }
                }
                service->updatePatch(std::move(ops));
                // Leaves the task here so that the patched products are not also written one by
                // one below.
                return;
            }
            for (ProdutoDto& p : alterados) service->saveOrUpdate(p);
        });
        co_await std::move(t);
    }
    // What was just saved becomes the new reference, so a second salvar() without further marks
    // writes nothing. If the save throws, this is not reached and the same products still count as
    // changed.
    tirarRetrato();
}

// Passes no products along and does not save first, so marks still pending on the screen need
// salvar() before this.
QCoro::Task<void> CardapioIFoodController::sincronizarProdutosIFood()
{
    auto sincronizacao = sincronizacao_;
    QCoro::Task<void> t = Background::run([sincronizacao] { sincronizacao->sincronizar(); });
    co_await std::move(t);
}
