#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QFuture>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/services/operador_service.h"
#include "shared/stores/observable.h"

// The housekeeping of every start and the choice of the first screen.
class IBaseCentralizadaService;
class LoadingDialogController;

class PrimeirosPassosController {
public:
    // Without a company service the company is looked up in its table; without an operators'
    // service no operator exists.
    explicit PrimeirosPassosController(std::shared_ptr<AppConfigService> appConfigService,
                                       std::shared_ptr<IDadosEmpresaService> dadosEmpresaService = nullptr,
                                       std::shared_ptr<IOperadorService> operadorService = nullptr);

    Observable<QString> status{QStringLiteral("Iniciando...")};
    // Runs the housekeeping and the reads on a worker (files, database, machine serial); the
    // progress texts reach `status` on the UI thread. Raises the first failure. `serialMaquina`
    // is the machine serial read beforehand; without it the platform's cached one is asked.
    QCoro::Task<void> load(std::optional<QString> serialMaquina = std::nullopt);
    // The path of the first real screen, once `load` went well: the welcome screen without a
    // company, else the operator login when operators exist, else the dashboard.
    QString primeiraTela() const;
    bool possuiOperadorCadastrado() const { return possuiOperador_; }
    bool possuiEmpresa() const { return possuiEmpresa_; }
    // The NCM table load started for the company's state; not started without a company city.
    QFuture<void> cargaNcm() const { return cargaNcm_; }
    const std::optional<AppConfigDto>& appConfig() const { return appConfig_; }
    QString toString() const { return QStringLiteral("status: ") + status.value(); }

    // An initial load left running (the stored row still says so) is resumed this long after the
    // start, inside a cancellable progress dialog.
    std::shared_ptr<IBaseCentralizadaService> baseCentralizada;
    std::chrono::milliseconds atrasoRetomada{2000};
    bool cargaInicialInterrompida() const;
    QCoro::Task<void> retornarSincronizacaoInicial(LoadingDialogController& progresso);

private:
    std::shared_ptr<AppConfigService> appConfigService_;
    std::shared_ptr<IDadosEmpresaService> dadosEmpresaService_;
    std::shared_ptr<IOperadorService> operadorService_;
    std::optional<AppConfigDto> appConfig_;
    bool possuiEmpresa_ = false;
    bool possuiOperador_ = false;
    // Progress texts queued from the worker check it: none reaches a destroyed controller.
    std::shared_ptr<int> vivo_ = std::make_shared<int>(0);
    QFuture<void> cargaNcm_;
};
