/*
 * Loads the products with an invalid NCM, filters them by code or description, and holds new codes
 * until they are saved. The full list keeps the service's order, while the displayed list is a
 * sorted selection of the same shared stores, so a tick or code set through one is seen through
 * the other. Saving sends copies to the service and updates the stores only after it returns.
 */
#include "modules/ncm_produtos_invalidos/controllers/ncm_produtos_invalidos_controller.h"

#include <algorithm>
#include <unordered_set>

#include "modules/administrativo/ncm_config/ncm_config_service.h"
#include "modules/ncm_produtos_invalidos/stores/produto_alteracao_ncm_store.h"
#include "utilvano/extensions/string_extension.h"

namespace {
// Key for sorting and searching: without accents and in lower case. A product without a
// description gets an empty key and sorts first.
QString chave(const ProdutoDto& p) { return removerAcentos(p.descricao.value_or(QString())).toLower(); }

// Clears the flag however the block ends.
struct Carregando {
    explicit Carregando(Observable<bool>& f) : flag(f) { flag = true; }
    ~Carregando() { flag = false; }
    Observable<bool>& flag;
};
}  // namespace

NcmProdutosInvalidosController::NcmProdutosInvalidosController(std::shared_ptr<INcmConfigService> service)
    : service_(std::move(service))
{
}

bool NcmProdutosInvalidosController::changed() const
{
    const auto& lista = produtos_.value();
    return std::any_of(lista.begin(), lista.end(), [](const Store& s) { return s->alterado(); });
}

void NcmProdutosInvalidosController::ordenar(std::vector<Store>& lista)
{
    std::vector<std::pair<QString, Store>> chaves;
    chaves.reserve(lista.size());
    // Keys are computed once per product rather than at each comparison. The stores are moved out
    // here, so the list holds null pointers until the last loop puts them back.
    for (Store& s : lista) chaves.emplace_back(chave(s->produto()), std::move(s));
    // Only the keys are compared, so products with equal descriptions keep their incoming order.
    std::stable_sort(chaves.begin(), chaves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < lista.size(); ++i) lista[i] = std::move(chaves[i].second);
}

QCoro::Task<void> NcmProdutosInvalidosController::load()
{
    Carregando c(loading);
    std::vector<Store> lista;
    for (ProdutoDto& p : service_->buscarProdutosNcmInvalido()) lista.push_back(std::make_shared<ProdutoAlteracaoNcmStore>(std::move(p)));
    std::vector<Store> exibidos = lista;
    ordenar(exibidos);
    // Both lists are replaced inside one action, as they must describe the same load.
    action([&] {
        produtos_ = std::move(lista);
        produtosDisplayed = std::move(exibidos);
    });
    co_return;
}

void NcmProdutosInvalidosController::search(const std::optional<QString>& text)
{
    searchValue = text;
    Carregando c(loading);
    const std::vector<Store>& todos = produtos_.peek();
    std::vector<Store> exibidos;
    if (!text || text->trimmed().isEmpty()) {
        exibidos = todos;
    } else {
        std::vector<Store> porCodigo;
        for (const Store& s : todos)
            for (const ProdCodBarrasDto& cb : s->produto().codigosBarras)
                if (cb.codigoBarra == *text) {
                    porCodigo.push_back(s);
                    // Stops at the first match, so a product that repeats the code still counts
                    // once.
                    break;
                }
        // Two products sharing the code: neither is taken by it.
        if (porCodigo.size() == 1) exibidos = porCodigo;
        // Seeded with the barcode match so that a product also found by description is not listed
        // twice.
        std::unordered_set<const ProdutoAlteracaoNcmStore*> vistos;
        for (const Store& s : exibidos) vistos.insert(s.get());
        // One matching word is enough: "arroz feijao" lists products containing either.
        for (const QString& palavra : text->split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString p = palavra.toLower();
            for (const Store& s : todos)
                if (!vistos.contains(s.get()) && chave(s->produto()).contains(p)) {
                    vistos.insert(s.get());
                    exibidos.push_back(s);
                }
        }
    }
    ordenar(exibidos);
    produtosDisplayed = std::move(exibidos);
}

void NcmProdutosInvalidosController::alterarNcmProdutosSelecionados(const std::optional<QString>& codigo)
{
    if (!codigo || codigo->trimmed().isEmpty()) return;
    action([&] {
        for (const Store& s : produtos_.peek())
            if (s->selecionado.peek()) s->setNcm(*codigo);
    });
}

QCoro::Task<void> NcmProdutosInvalidosController::salvar()
{
    std::vector<Store> alterados;
    std::vector<ProdutoDto> registros;
    for (const Store& s : produtos_.peek())
        if (s->alterado.peek()) {
            // The new code goes into a copy, leaving the store's product untouched if the service
            // throws.
            ProdutoDto p = s->produto();
            p.ncm = s->ncm.peek();
            alterados.push_back(s);
            registros.push_back(std::move(p));
        }
    if (registros.empty()) co_return;
    service_->alterarNcm(registros);
    action([&] {
        // Both vectors were filled in step, so index i is the same product in each.
        for (size_t i = 0; i < alterados.size(); ++i) alterados[i]->gravado(registros[i]);
    });
}
