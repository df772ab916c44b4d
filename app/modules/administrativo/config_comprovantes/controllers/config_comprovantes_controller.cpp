/*
 * Loads the stored receipt settings into the store and writes them back, with the service call
 * handed to Background. Both ways hold isLoading true while they run and lower it before an error
 * goes on to the caller.
 */
#include "modules/administrativo/config_comprovantes/controllers/config_comprovantes_controller.h"

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "shared/classes/background.h"

ConfigComprovantesController::ConfigComprovantesController(std::shared_ptr<IConfigComprovantesService> service,
                                                           std::function<void()> fechar)
    : store(ConfigComprovantesFactory::newStore()), service_(std::move(service)), fechar_(std::move(fechar))
{
}

QCoro::Task<void> ConfigComprovantesController::load()
{
    isLoading = true;
    std::exception_ptr erro;
    try {
        auto service = service_;
        QCoro::Task<std::optional<ConfigComprovantesDto>> lendo = Background::run([service] { return service->getFirst(); });
        const std::optional<ConfigComprovantesDto> row = co_await std::move(lendo);
        // Without a row the store stays as it was (the defaults, after construction) and carregado
        // does not move.
        if (row) {
            store = ConfigComprovantesFactory::fromDto(*row);
            // Comes after the new store is in place, since the page's reaction reads through the
            // store pointer.
            carregado = carregado.peek() + 1;
        }
    } catch (...) {
        erro = std::current_exception();
    }
    isLoading = false;
    if (erro) std::rethrow_exception(erro);
}

QCoro::Task<void> ConfigComprovantesController::save()
{
    isLoading = true;
    std::exception_ptr erro;
    try {
        auto service = service_;
        // A copy made before the wait, so the background call never reads the live store.
        const ConfigComprovantesDto record = store->toDto();
        QCoro::Task<ConfigComprovantesDto> salvando = Background::run([service, record] { return service->saveOrUpdate(record); });
        const ConfigComprovantesDto salvo = co_await std::move(salvando);
        // Only the base fields come back; the switches keep what the store holds.
        store->base.fromBaseDtoFields(salvo.base);
    } catch (...) {
        erro = std::current_exception();
    }
    isLoading = false;
    // A failed save ends here: formChanged is left as it was and the screen is not closed.
    if (erro) std::rethrow_exception(erro);
    formChanged = false;
    if (fechar_) fechar_();
}

QCoro::Task<void> ConfigComprovantesController::deleteRecord()
{
    // Reaches the caller through the awaited task, as the co_return below makes this a coroutine.
    throw AppException(QStringLiteral("Não é possível excluir a configuração de comprovantes."));
    co_return;
}

QString ConfigComprovantesController::toString() const
{
    return QStringLiteral("isLoading: %1,\nformChanged: %2")
        .arg(isLoading.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             formChanged ? QStringLiteral("true") : QStringLiteral("false"));
}
