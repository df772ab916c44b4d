#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "shared/stores/observable.h"

class BaseCentralizadaStore;
class IBaseCentralizadaService;

// "Ambiente do servidor": a copy of the environment and the local server's address, edited until
// saved through the service (which also updates the application's state).
class AmbienteServidorCloudController : public std::enable_shared_from_this<AmbienteServidorCloudController> {
public:
    AmbienteServidorCloudController(std::shared_ptr<IBaseCentralizadaService> service, BaseCentralizadaStore* aplicacao);

    bool changed = false;
    Observable<EnumAmbienteServidorCloud> ambiente{EnumAmbienteServidorCloud::nuvem};
    Observable<std::optional<QString>> ipServidorLocal;
    Observable<bool> testandoIp{false};
    // The last test succeeded less than 5 s ago.
    Observable<bool> ipTestado{false};

    void load();
    bool redeLocal() const;
    // The application's saved state (the environment before the change).
    const BaseCentralizadaStore& aplicacao() const { return *aplicacao_; }
    // The test on a worker; a failure is rethrown.
    QCoro::Task<void> testarConexaoIpServidorLocal(QString ip);
    // Stores the copy (on a worker).
    QCoro::Task<void> gravar();

private:
    std::shared_ptr<IBaseCentralizadaService> service_;
    BaseCentralizadaStore* aplicacao_;
};
