/*
 * Finds the products that a count left out. load() gathers group ids and counted product ids from
 * the count, has the service search in the background and publishes the result as product stores,
 * with loading_ and erro describing the run for whoever shows it.
 */
#include "modules/estoque/submodules/balanco_estoque/pages/sem_contagem/balanco_estoque_sem_contagem_controller.h"

#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_service.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/classes/background.h"

BalancoEstoqueSemContagemController::BalancoEstoqueSemContagemController(std::shared_ptr<IBalancoEstoqueService> service)
    : loading([this] { return loading_(); }), service_(std::move(service))
{
}

BalancoEstoqueSemContagemController::~BalancoEstoqueSemContagemController() = default;

QCoro::Task<void> BalancoEstoqueSemContagemController::load(std::shared_ptr<BalancoEstoqueStore> balanco)
{
    loading_ = true;
    erro = std::nullopt;
    std::exception_ptr falha;
    try {
        QStringList grupos, contados;
        for (const auto& g : balanco->grupos.items()) grupos << g->id.peek();
        // Deleted items do not count as counted: with A kept and B deleted, just A is excluded, so
        // B may be listed again.
        for (const auto& i : balanco->itens.items())
            if (!i->isDeleted() && !i->idProduto().isEmpty()) contados << i->idProduto();
        auto service = service_;
        // Captures copies of the id lists, so the background work never touches the stores.
        auto buscar = [service, grupos, contados] { return service->buscarProdutosSemContagem(grupos, contados); };
        QCoro::Task<std::vector<ProdutoDto>> buscando = Background::run(buscar);
        const std::vector<ProdutoDto> achados = co_await std::move(buscando);
        std::vector<std::shared_ptr<ProdutoStore>> stores;
        for (const ProdutoDto& p : achados) stores.push_back(ProdutoStoreFactory::fromDto(p));
        produtos.set(std::move(stores));
    } catch (const std::exception& e) {
        falha = std::current_exception();
        erro = QString::fromUtf8(e.what());
    } catch (...) {
        falha = std::current_exception();
        erro = QStringLiteral("Não foi possível carregar os produtos sem contagem.");
    }
    // Cleared before the rethrow so that a failure also ends the loading state. produtos is set on
    // success alone and keeps its previous list otherwise.
    loading_ = false;
    if (falha) std::rethrow_exception(falha);
}

QString BalancoEstoqueSemContagemController::toString() const
{
    return QStringLiteral("produtos: %1,\nloading: %2").arg(produtos.size()).arg(loading.peek() ? QStringLiteral("true") : QStringLiteral("false"));
}
