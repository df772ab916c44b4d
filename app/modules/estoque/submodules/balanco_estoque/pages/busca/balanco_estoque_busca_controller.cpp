/*
 * Runs the list of stock counts: load() reads them on a worker through the service and fills
 * `balancos`, and adicionarOuAtualizar() opens the editor and applies its answer to that same
 * list. Views follow `balancos` and `loading`, so no method calls back into a page.
 */
#include "modules/estoque/submodules/balanco_estoque/pages/busca/balanco_estoque_busca_controller.h"

#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_service.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "shared/classes/background.h"

BalancoEstoqueBuscaController::BalancoEstoqueBuscaController(std::shared_ptr<IBalancoEstoqueService> service, AbrirPagina abrir)
    : loading([this] { return loading_(); }), service_(std::move(service)), abrir_(std::move(abrir))
{
}

BalancoEstoqueBuscaController::~BalancoEstoqueBuscaController() = default;

// The end of the period comes first here but the start comes first in the service's filtrar();
// both have the same type, so a swap would still compile.
QCoro::Task<void> BalancoEstoqueBuscaController::load(std::optional<QDateTime> fim, std::optional<QDateTime> inicio,
                                                      std::vector<EnumStatusBalancoEstoque> status)
{
    loading_ = true;
    std::exception_ptr erro;
    try {
        // The worker's lambda holds copies of the service pointer and the filters, so it never
        // reads this object from the other thread.
        auto service = service_;
        auto ler = [service, inicio, fim, status] { return service->filtrar(inicio, fim, status); };
        QCoro::Task<std::vector<BalancoEstoqueDto>> lendo = Background::run(ler);
        const std::vector<BalancoEstoqueDto> lidos = co_await std::move(lendo);
        std::vector<std::shared_ptr<BalancoEstoqueStore>> stores;
        for (const BalancoEstoqueDto& b : lidos) stores.push_back(BalancoEstoqueStoreFactory::fromDto(b));
        // Reached only when the read succeeded; after a failure the previous list stays.
        balancos.set(std::move(stores));
    } catch (...) {
        erro = std::current_exception();
    }
    loading_ = false;
    if (erro) std::rethrow_exception(erro);
}

QCoro::Task<void> BalancoEstoqueBuscaController::adicionarOuAtualizar(std::shared_ptr<BalancoEstoqueStore> store)
{
    QVariantMap args;
    if (store) args.insert(QStringLiteral("balanco"), QVariant::fromValue(store));
    QCoro::Task<QVariant> aberta = abrir_(store ? QStringLiteral("./atualizar") : QStringLiteral("./adicionar"), args);
    const QVariant resposta = co_await std::move(aberta);
    // An answer of another type, such as an empty QVariant, leaves the list as it was.
    if (resposta.metaType() != QMetaType::fromType<BalancoEstoqueDto>()) co_return;
    const BalancoEstoqueDto dto = resposta.value<BalancoEstoqueDto>();
    if (!store) {
        balancos.modify([&](auto& v) { v.insert(v.begin(), BalancoEstoqueStoreFactory::fromDto(dto)); });
    } else if (!dto.base.isDeleted()) {
        store->atualizarInstanciaByDto(dto);
        // The row redraws from the list's notice.
        balancos.modify([](auto&) {});
    } else {
        // Erases by pointer identity, not by id.
        balancos.modify([&](auto& v) { std::erase(v, store); });
    }
}

QString BalancoEstoqueBuscaController::toString() const
{
    return QStringLiteral("balancos: %1,\nloading: %2").arg(balancos.size()).arg(loading.peek() ? QStringLiteral("true") : QStringLiteral("false"));
}
