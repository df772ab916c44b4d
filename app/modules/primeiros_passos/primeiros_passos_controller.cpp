/*
 * Does the start-up work on a worker and then answers which screen comes first. load collects its
 * results in a LeituraInicial and copies them to the members after the worker ends, so
 * primeiraTela and the getters mean something only once load has succeeded. Two further methods
 * detect and resume an initial synchronisation that the stored row still marks as running.
 */
#include "modules/primeiros_passos/primeiros_passos_controller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"
#include "modules/administrativo/ncm_config/ncm_config_data_loader.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "modules/app_config/app_config_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/services/logger.h"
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

namespace {

// The worker fills this local record and returns it whole, so the controller's members are not
// written from the worker.
struct LeituraInicial {
    std::optional<DadosEmpresaDto> empresa;
    bool possuiEmpresa = false;
    std::optional<AppConfigDto> appConfig;
    bool possuiOperador = false;
};

}  // namespace

QCoro::Task<void> PrimeirosPassosController::load(std::optional<QString> serialMaquina)
{
    // The worker's progress texts are handed to the UI thread, where the stores live.
    std::weak_ptr<int> vivo = vivo_;
    auto* self = this;
    QObject* ui = QCoreApplication::instance();
    // self is a raw pointer, used only after vivo locks. The check sits inside the queued call
    // because a controller that is alive when a text is sent may be gone when the text arrives.
    auto aviso = [vivo, self, ui](const QString& texto) {
        QMetaObject::invokeMethod(ui, [vivo, self, texto] {
            if (vivo.lock()) self->status = texto;
        }, Qt::QueuedConnection);
    };
    // Copies of the shared pointers go into the lambda, so the services stay alive while the
    // worker runs and it need not read them through the controller.
    auto appConfigService = appConfigService_;
    auto dadosEmpresaService = dadosEmpresaService_;
    auto operadorService = operadorService_;
    auto trabalho = [aviso, appConfigService, dadosEmpresaService, operadorService, serialMaquina] {
        LeituraInicial r;
        RotinasUtils::limparArquivosTemporarios(aviso);
        // A file of an older release is upgraded by its first open; the user waits here once.
        if (SQFLiteHelper::precisaAtualizar()) {
            aviso(QStringLiteral("Atualizando o banco de dados..."));
            SQFLiteHelper::getDb();
        }
        aviso(QStringLiteral("Carregando dados..."));
        if (dadosEmpresaService) {
            r.empresa = dadosEmpresaService->getFirst();
            r.possuiEmpresa = r.empresa.has_value();
        } else {
            // The table's existence is tested first because counting rows of a missing table would
            // be an error, not zero. Soft-deleted companies do not count. On this path r.empresa
            // stays empty, so no NCM load follows.
            auto db = SQFLiteHelper::getDb();
            r.possuiEmpresa = SQFliteUtils::tableExists(*db, QStringLiteral("dados_empresa")) &&
                              db->scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa WHERE data_hora_deletado IS NULL")).toInt() > 0;
        }
        r.appConfig = appConfigService->getFirst();
        if (!r.appConfig) throw AppException(QStringLiteral("Configurações do aplicativo não encontradas."));
        // A database carried to another machine gets an installation serial of its own.
        const QString serial = serialMaquina ? *serialMaquina : DeviceInfoPluginBase::instance().serial();
        // With "A" stored and the machine reporting "B", the row gets a new serialAplicativo,
        // stores "B" and clears migracaoSerialRealizada. At the next start on that machine the
        // serials match and nothing is written.
        if (serial != r.appConfig->serialHardware) {
            r.appConfig->serialAplicativo = UuidGenerator::v1();
            r.appConfig->serialHardware = serial;
            r.appConfig->migracaoSerialRealizada = false;
            appConfigService->saveOrUpdate(*r.appConfig);
        }
        r.possuiOperador = operadorService && !operadorService->getAll().empty();
        // Notes a stopped run left undefined are asked about before this device issues again.
        try {
            NotaFiscalService::iniciarReconciliacao();
        } catch (const std::exception& e) {
            // A failure to start the reconciliation is logged and the start goes on, unlike the
            // errors above, which end the load.
            Logger::saveLogFile(e, Logger::currentStackTrace());
        }
        return r;
    };
    auto leitura = Background::run(trabalho);
    LeituraInicial r = co_await std::move(leitura);
    // Reached only when the worker succeeded; after a failure the members keep their earlier
    // values.
    possuiEmpresa_ = r.possuiEmpresa;
    appConfig_ = std::move(r.appConfig);
    possuiOperador_ = r.possuiOperador;
    // The company's state decides which NCM table it needs; the start does not wait for it and
    // the load logs its own failures.
    if (r.empresa && r.empresa->endereco.cidade) {
        // The state is copied out because r ends with this coroutine while the load may still be
        // running in the thread pool. The future is kept so that cargaNcm can hand it to whoever
        // wants to wait.
        const std::optional<QString> uf = r.empresa->endereco.cidade->siglaEstado;
        cargaNcm_ = QtConcurrent::run([uf] { NcmConfigDataLoader(std::make_shared<AppConfigFonteNcm>()).carregarNcmSeVazio(uf); });
    }
}

QString PrimeirosPassosController::primeiraTela() const
{
    // The order decides: without a company the welcome screen wins even when operators exist.
    if (!possuiEmpresa_) return route().module(QStringLiteral("apresentacao_aplicativo")).to();
    if (possuiOperador_) return route().module(QStringLiteral("operador")).page(QStringLiteral("login")).to();
    return route().module(QStringLiteral("dashboard")).to();
}

bool PrimeirosPassosController::cargaInicialInterrompida() const
{
    // A missing service, a missing row and a read that throws a standard exception all answer
    // false, so this check does not hold up the start.
    if (!baseCentralizada) return false;
    try {
        const std::optional<BaseCentralizadaDto> row = baseCentralizada->getFirst();
        return row && row->sincronizando;
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
        return false;
    }
}

// The worker reports through a pointer to progresso, so the dialog controller has to outlive the
// awaited task. baseCentralizada must be set before the call; cargaInicialInterrompida answers
// true only when it is.
QCoro::Task<void> PrimeirosPassosController::retornarSincronizacaoInicial(LoadingDialogController& progresso)
{
    auto servico = baseCentralizada;
    LoadingDialogController* c = &progresso;
    QCoro::Task<void> t = Background::run([servico, c] {
        const std::optional<BaseCentralizadaDto> row = servico->getFirst();
        // The row is read again on the worker: if the synchronisation was finished or its row
        // removed since the check, nothing is run.
        if (!row || !row->sincronizando) return;
        servico->realizarSincronizacaoInicial([c](const QString& m) { c->setMessage(m); }, *row);
    });
    co_await std::move(t);
}
