/*
 * Builds the centralised-base service and the state object its module reads, and wires both to the
 * one AppController through callbacks instead of direct calls. Work that the service does on other
 * threads returns to the controller by way of naUi, which blocks the caller until the UI thread
 * has run it. Both objects are lazy singletons, so their factories run at the first resolve and
 * read the controller as it stands then. The start of synchronisation goes the other way: the
 * controller calls a hook that resolves the service and runs it in the background.
 */
#include "app_module.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include "modules/integracoes/delivery/submodules/catalogo_online/poller_catalogo_online.h"
#include "app_controller.h"
#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"
#include "modules/administrativo/base_centralizada/services/dispositivo_cliente_service.h"
#include "modules/administrativo/base_centralizada/services/estado_base_centralizada_app.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"
#include "modules/app_config/app_config_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "shared/api/api_context.h"
#include "shared/classes/background.h"
#include "shared/services/logger.h"

namespace {

// Runs `f` on the global state's thread and returns when it is done.
void naUi(const QPointer<AppController>& app, const std::function<void()>& f)
{
    // With the controller gone, `f` is dropped and the caller is not told.
    if (!app) return;
    // A blocking queued call to the thread one is already on would wait for itself forever, so
    // there `f` runs directly.
    if (QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    // Blocks until the event loop of the controller's thread has run `f`; a caller must not hold a
    // lock that the UI thread may want meanwhile.
    QMetaObject::invokeMethod(app.data(), f, Qt::BlockingQueuedConnection);
}

QString serialDaMaquina()
{
    // The first entry with this key wins; an empty string comes back when there is none.
    for (const auto& [k, v] : ApiContext::get()->deviceInfo())
        if (k == QLatin1String("serialDispositivo")) return v;
    return {};
}

}  // namespace

void AppModule::bindBaseCentralizada(Injector& i)
{
    i.bindLazySingleton<IBaseCentralizadaService>([](Injector& inj) -> std::shared_ptr<IBaseCentralizadaService> {
        auto controller = inj.get<AppController>();
        // The callbacks below watch the controller without owning it: the pointer turns null when
        // the controller is destroyed, so the service does not extend its life.
        QPointer<AppController> app(controller.get());
        BaseCentralizadaService::Dependencias d;
        d.repositorio = inj.get<IBaseCentralizadaRepository>();
        d.appConfig = inj.get<IAppConfigService>();
        d.dadosEmpresa = inj.get<IDadosEmpresaService>();
        d.dispositivos = std::make_shared<DispositivoClienteService>();
        d.caixas = std::make_shared<FechamentoCaixaRepositoryLocal>();
        d.fila = inj.get<ISincronizacaoRepositoryLocal>();
        // Read once, when the service is first resolved, so the engine has to be in the controller
        // before that.
        d.motor = controller->motorSincronizacao;
        d.estado.atualizarInstanciaBaseCentralizada = [app](const BaseCentralizadaDto& row) {
            naUi(app, [app, row] { app->atualizarInstanciaBaseCentralizada(row); });
        };
        d.estado.recarregarAposCarga = [app] {
            // The three reloads share one hop, so the calling worker waits once for all of them.
            // If the first throws, the certificate and the tables' settings are still reloaded.
            naUi(app, [app] {
                // Each one's failure is its own: the load itself is done.
                for (const auto& f : std::initializer_list<std::function<void()>>{
                         [app] { (void)app->carregarDadosEmpresa(); }, [app] { app->atualizarInstanciaCertificadoDigital(); },
                         [app] { app->carregarConfigMesasComandas(); }}) {
                    try {
                        f();
                    } catch (const std::exception& e) {
                        Logger::saveLogFile(e, Logger::currentStackTrace());
                    }
                }
            });
        };
        d.estado.novoSincInfo = [app] { naUi(app, [app] { app->sincInfo.reiniciar(); }); };
        // A separate handle for the lambda below, since `d` is moved into the service at the end
        // of this factory.
        auto repositorio = d.repositorio;
        // Both arguments are ignored in favour of the stored row. The read happens on the calling
        // thread and only the update hops to the UI; without a row nothing changes.
        d.estado.ambienteServidor = [app, repositorio](EnumAmbienteServidorCloud, const std::optional<QString>&) {
            // The saved row already holds the new environment: the store, the persistence context
            // and the REST clients take it together.
            const std::optional<BaseCentralizadaDto> row = repositorio->getFirst();
            if (row) naUi(app, [app, row] { app->atualizarInstanciaBaseCentralizada(*row); });
        };
        d.serialMaquina = serialDaMaquina;
        // Called on the caller's own thread, not through naUi, with a limit of ten seconds; the
        // map is empty once the controller is gone.
        d.deviceInfo = [app] { return app ? app->deviceInfoAguardando(std::chrono::seconds(10)) : QVariantMap(); };
        // Resolved when called: the catalogue's service reaches the synchronisation, which needs this one.
        Injector* raiz = &inj;
        d.desligarCatalogo = [raiz] {
            // Checked at each call, so an installation whose catalogue module is not bound simply
            // has no channels to turn off.
            if (!raiz->isBound<IConfiguracaoCatalogoService>()) return;
            try {
                desligarCanaisCatalogo(*raiz->get<IConfiguracaoCatalogoService>());
            } catch (const std::exception& e) {
                // The environment is already stored; the channels stay as they were, in the log.
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        };
        // The handle is discarded: nobody waits for `f` or sees its result, so `f` has to deal
        // with its own failures.
        d.semEsperar = [](std::function<void()> f) { (void)Background::start(std::move(f)); };
        return std::make_shared<BaseCentralizadaService>(std::move(d));
    });
    bindEstadoBaseCentralizada(i);
}

namespace {
// Takes the pointer by value so that it lives in the coroutine's frame; the lambda that starts it
// may be gone before the task resumes.
QCoro::Task<QVariantMap> lerDeviceInfo(QPointer<AppController> app)
{
    if (!app) co_return QVariantMap();
    QCoro::Task<QVariantMap> t = app->deviceInfo();
    co_return co_await std::move(t);
}
}  // namespace

void AppModule::bindEstadoBaseCentralizada(Injector& i)
{
    i.bindLazySingleton<EstadoBaseCentralizadaApp>([](Injector& inj) {
        auto controller = inj.get<AppController>();
        QPointer<AppController> app(controller.get());
        auto repositorio = inj.get<IBaseCentralizadaRepository>();
        auto e = std::make_shared<EstadoBaseCentralizadaApp>();
        e->deviceInfo = [app] { return lerDeviceInfo(app); };
        e->recarregarBaseCentralizada = [app, repositorio] {
            const std::optional<BaseCentralizadaDto> row = repositorio->getFirst();
            // A missing row is an error for this caller, unlike in the environment callback above,
            // which passes over it.
            if (!row) throw AppException(QStringLiteral("Configuração da sincronização com a nuvem não encontrada."));
            // Runs on the thread of the caller, without the hop made by naUi.
            if (app) app->atualizarInstanciaBaseCentralizada(*row);
        };
        // Held weakly, so this state does not keep the poller alive. Whether one is bound is
        // checked only here, at the first resolve: a poller bound later is not picked up, and
        // stopping does nothing then.
        std::weak_ptr<IPollerCatalogoOnline> poller;
        if (inj.isBound<IPollerCatalogoOnline>()) poller = inj.get<IPollerCatalogoOnline>();
        e->pararPollingCatalogo = [poller] {
            if (auto p = poller.lock()) p->stop();
        };
        return e;
    });
}

void AppModule::ligarInicioSincronizacao(AppController& controller, Injector& injector)
{
    // The root injector lives as long as the global state it made.
    Injector* inj = &injector;
    controller.iniciarSincronizacao = [inj] {
        // Resolved on the calling thread, so a failure to build the service reaches whoever asked
        // for the start; only failures of the run itself end in the log. The shared pointer
        // captured by the task keeps the service alive until the run ends.
        std::shared_ptr<IBaseCentralizadaService> servico = inj->get<IBaseCentralizadaService>();
        (void)Background::start([servico] {
            try {
                servico->start_sync();
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        });
    };
}
