/*
 * Holds an editable copy of the server environment and the local server's address. load fills it
 * from the application's store, and gravar hands it to the service together with the environment
 * stored before. The test and the save run through Background, while the observables are written
 * in the coroutines around them.
 */
#include "modules/administrativo/base_centralizada/controllers/ambiente_servidor_cloud_controller.h"

#include <QTimer>

#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "shared/classes/background.h"

AmbienteServidorCloudController::AmbienteServidorCloudController(std::shared_ptr<IBaseCentralizadaService> service,
                                                                 BaseCentralizadaStore* aplicacao)
    : service_(std::move(service)), aplicacao_(aplicacao)
{
}

// Overwrites unsaved edits with the stored values.
void AmbienteServidorCloudController::load()
{
    ambiente = aplicacao_->ambienteServidorCloud.peek();
    ipServidorLocal = aplicacao_->ipServidorLocal.peek();
    changed = false;
}

bool AmbienteServidorCloudController::redeLocal() const { return AmbienteServidorCloud::redeLocal(ambiente.peek()); }

QCoro::Task<void> AmbienteServidorCloudController::testarConexaoIpServidorLocal(QString ip)
{
    // Cleared after success and failure alike, because the exception waits in falha until then.
    testandoIp = true;
    auto service = service_;
    std::exception_ptr falha;
    try {
        QCoro::Task<void> t = Background::run([service, ip] { service->testarConexaoIpServidorLocal(ip); });
        co_await std::move(t);
        ipTestado = true;
        // Nothing waits for it; it goes back even when the page has been left.
        std::weak_ptr<AmbienteServidorCloudController> fraco = weak_from_this();
        QTimer::singleShot(5000, [fraco] {
            if (auto c = fraco.lock()) c->ipTestado = false;
        });
    } catch (...) {
        falha = std::current_exception();
    }
    testandoIp = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> AmbienteServidorCloudController::gravar()
{
    auto service = service_;
    const EnumAmbienteServidorCloud anterior = aplicacao_->ambienteServidorCloud.peek();
    const EnumAmbienteServidorCloud novo = ambiente.peek();
    // When redeLocal is false the edited address is not passed on, though the copy keeps it.
    const std::optional<QString> ip = redeLocal() ? ipServidorLocal.peek() : std::nullopt;
    QCoro::Task<void> t = Background::run([service, anterior, novo, ip] { service->atualizaAmbienteServidorCloud(anterior, novo, ip); });
    co_await std::move(t);
    // Reached only if the save did not throw, so a failed save leaves changed as it was.
    changed = false;
}
