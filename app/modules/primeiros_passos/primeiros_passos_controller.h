#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/app_config/app_config_service.h"
#include "shared/stores/observable.h"

// The housekeeping of every start and the choice of the first screen.
class PrimeirosPassosController {
public:
    explicit PrimeirosPassosController(std::shared_ptr<AppConfigService> appConfigService);

    Observable<QString> status{QStringLiteral("Iniciando...")};
    // Runs the housekeeping; raises the first failure.
    void load();
    // The path of the first real screen, once `load` went well.
    QString primeiraTela() const;
    bool possuiEmpresa() const { return possuiEmpresa_; }
    const std::optional<AppConfigDto>& appConfig() const { return appConfig_; }
    QString toString() const { return QStringLiteral("status: ") + status.value(); }

private:
    std::shared_ptr<AppConfigService> appConfigService_;
    std::optional<AppConfigDto> appConfig_;
    bool possuiEmpresa_ = false;
};
