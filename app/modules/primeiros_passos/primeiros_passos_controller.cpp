#include "modules/primeiros_passos/primeiros_passos_controller.h"

#include <QtConcurrent/QtConcurrentRun>

#include "modules/app_config/app_config_repository_local.h"
#include "shared/classes/routing.h"
#include "shared/data_loader/ncm_config_data_loader.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/rotinas_utils.h"
#include "shared/utils/uuid_generator.h"

PrimeirosPassosController::PrimeirosPassosController(std::shared_ptr<AppConfigService> appConfigService,
                                                     std::shared_ptr<IDadosEmpresaService> dadosEmpresaService,
                                                     std::shared_ptr<IOperadorService> operadorService)
    : appConfigService_(std::move(appConfigService)),
      dadosEmpresaService_(std::move(dadosEmpresaService)),
      operadorService_(std::move(operadorService))
{
}

void PrimeirosPassosController::load(std::optional<QString> serialMaquina)
{
    RotinasUtils::limparArquivosTemporarios([this](const QString& text) { status = text; });
    status = QStringLiteral("Carregando dados...");
    std::optional<DadosEmpresaDto> empresa;
    if (dadosEmpresaService_) {
        empresa = dadosEmpresaService_->getFirst();
        possuiEmpresa_ = empresa.has_value();
    } else {
        auto db = SQFLiteHelper::getDb();
        possuiEmpresa_ = SQFliteUtils::tableExists(*db, QStringLiteral("dados_empresa")) &&
                         db->scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa WHERE data_hora_deletado IS NULL")).toInt() > 0;
    }
    appConfig_ = appConfigService_->getFirst();
    if (!appConfig_) throw AppException(QStringLiteral("Configurações do aplicativo não encontradas."));
    // A database carried to another machine gets an installation serial of its own.
    const QString serial = serialMaquina ? *serialMaquina : DeviceInfoPluginBase::instance().serial();
    if (serial != appConfig_->serialHardware) {
        appConfig_->serialAplicativo = UuidGenerator::v1();
        appConfig_->serialHardware = serial;
        appConfig_->migracaoSerialRealizada = false;
        appConfigService_->saveOrUpdate(*appConfig_);
    }
    // The company's state decides which NCM table it needs; the start does not wait for it and
    // the load logs its own failures.
    if (empresa && empresa->endereco.cidade) {
        const std::optional<QString> uf = empresa->endereco.cidade->siglaEstado;
        cargaNcm_ = QtConcurrent::run([uf] { NcmConfigDataLoader(std::make_shared<AppConfigFonteNcm>()).carregarNcmSeVazio(uf); });
    }
}

QString PrimeirosPassosController::primeiraTela() const
{
    if (!possuiEmpresa_) return route().module(QStringLiteral("apresentacao_aplicativo")).to();
    if (possuiOperadorCadastrado()) return route().module(QStringLiteral("operador")).page(QStringLiteral("login")).to();
    return route().module(QStringLiteral("dashboard")).to();
}

bool PrimeirosPassosController::possuiOperadorCadastrado() const
{
    return operadorService_ && !operadorService_->getAll().empty();
}
