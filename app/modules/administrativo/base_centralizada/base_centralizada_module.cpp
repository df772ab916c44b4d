/*
 * Wires the centralised-base screens: it binds their controllers, builds their pages and lets the
 * synchronisation page start a backup. The synchronisation controller reaches the rest of the
 * application through the callbacks in its Estado, which are filled here from the injector. The
 * identification page starts from the data held by that same controller, while the server
 * environment page works from the global store. Backup progress and results appear over the widget
 * that the page passes in.
 */
#include "modules/administrativo/base_centralizada/base_centralizada_module.h"

#include <QPointer>
#include <QProgressDialog>

#include "modules/administrativo/base_centralizada/controllers/identificacao_base_centralizada_controller.h"
#include "modules/administrativo/base_centralizada/controllers/sincronizacao_base_centralizada_controller.h"
#include "modules/administrativo/base_centralizada/pages/ambiente_servidor_cloud_page.h"
#include "modules/administrativo/base_centralizada/pages/identificacao_base_centralizada_page.h"
#include "modules/administrativo/base_centralizada/services/dispositivo_cliente_service.h"
#include "modules/administrativo/base_centralizada/pages/sincronizacao_base_centralizada_page.h"
#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"
#include "modules/administrativo/base_centralizada/services/estado_base_centralizada_app.h"
#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/backup/backup_controller.h"
#include "modules/operador/sessao_operador.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/plugins/plugin_manager.h"
#include "shared/plugins/share_services.h"
#include "shared/services/logger.h"
#include "shared/sqflite/sqflite_ponto_de_restauracao.h"

namespace {

// The backup flow over the dialog that offers it.
class BackupNoDialogo : public IBackupUi {
public:
    // contexto is held by a QPointer, which turns null when the widget is destroyed. The dialog
    // may therefore close during a backup; from then on no new progress window or message is
    // opened.
    explicit BackupNoDialogo(QWidget* contexto) : contexto_(contexto) {}
    // Removes the progress window also when the backup ends with an exception, because the
    // coroutine then releases its hold on this object.
    ~BackupNoDialogo() override { closeProgress(); }
    void showProgress(const QString& text) override
    {
        // Later calls change the text of the existing window; a new one is made after
        // closeProgress or once the old one has been destroyed.
        if (!progress_ && contexto_) {
            progress_ = new QProgressDialog(contexto_);
            progress_->setWindowModality(Qt::ApplicationModal);
            // The null button removes Cancel, so the user cannot dismiss the window that way. The
            // range 0 to 0 turns the bar into a busy indicator without a percentage, and the zero
            // duration drops Qt's usual delay before showing.
            progress_->setCancelButton(nullptr);
            progress_->setRange(0, 0);
            progress_->setMinimumDuration(0);
        }
        if (progress_) {
            progress_->setLabelText(text);
            progress_->show();
        }
    }
    void closeProgress() override
    {
        // Deletion waits for the event loop, so the pointer is cleared by hand. Otherwise a
        // showProgress arriving before then would reuse a window that is about to vanish.
        if (progress_) progress_->deleteLater();
        progress_ = nullptr;
    }
    QCoro::Task<std::optional<EnumSharingMode>> chooseShareMode() override
    {
        QCoro::Task<std::optional<EnumSharingMode>> pergunta = defaultShareServices().ui.awaitShareMode();
        co_return co_await std::move(pergunta);
    }
    void showSuccess(const QString& message) override
    {
        // The interface returns void, so the dialog runs as a detached task and the backup does
        // not wait for the user to close it.
        if (contexto_) detach(SuccessDialog::ok(contexto_, message));
    }
    void showError(const QString& message) override
    {
        if (contexto_) detach(ErrorDialog::show(contexto_, message));
    }

private:
    QPointer<QWidget> contexto_;
    QPointer<QProgressDialog> progress_;
};

QCoro::Task<void> fazerBackup(std::shared_ptr<BackupController> backup, QWidget* contexto)
{
    // Both the controller and this object live in the coroutine frame, so they outlast the awaited
    // task, which receives the interface by reference.
    auto ui = std::make_shared<BackupNoDialogo>(contexto);
    QCoro::Task<void> t = backup->backup(*ui);
    co_await std::move(t);
}

// Stands in as an empty answer when no device information source is set, so the caller can await
// the result in either case.
QCoro::Task<QVariantMap> semInformacao() { co_return QVariantMap(); }

}  // namespace

void BaseCentralizadaModule::binds(Injector& injector)
{
    // A controller that is already bound is kept and not replaced by a second one.
    if (!injector.isBound<BackupController>())
        injector.bindLazySingleton<BackupController>([] { return std::make_shared<BackupController>(plugin().share); });
    injector.bindLazySingleton<SincronizacaoBaseCentralizadaController>([](Injector& inj) {
        auto store = inj.get<BaseCentralizadaStore>();
        auto sincInfo = inj.get<SincronizacaoStore>();
        auto empresa = inj.get<IEmpresaAtual>();
        auto sessao = inj.get<ISessaoOperador>();
        // The application state is optional, and so is each function in it. The callbacks below
        // test both before calling, and do nothing or return empty data when one is missing.
        auto app = inj.isBound<EstadoBaseCentralizadaApp>() ? inj.get<EstadoBaseCentralizadaApp>() : nullptr;
        SincronizacaoBaseCentralizadaController::Estado e;
        // Estado receives plain pointers here, which do not keep the stores alive; the deleter at
        // the end of this function does.
        e.baseCentralizada = store.get();
        e.sincInfo = sincInfo.get();
        e.carregarDadosEmpresa = [empresa] { return empresa->carregarDadosEmpresa(); };
        e.deviceInfo = [app] { return app && app->deviceInfo ? app->deviceInfo() : semInformacao(); };
        e.recarregarBaseCentralizada = [app] {
            if (app && app->recarregarBaseCentralizada) app->recarregarBaseCentralizada();
        };
        e.sairOperador = [sessao]() -> QCoro::Task<void> {
            QCoro::Task<void> t = sessao->limpaInformacoesOperador(true);
            co_await std::move(t);
        };
        e.pararPollingCatalogo = [app] {
            if (app && app->pararPollingCatalogo) app->pararPollingCatalogo();
        };
        e.lerCatalogo = [] { return ConfiguracaoCatalogoRepositoryLocal().getFirst(); };
        // Looked up once, when the controller is built; a catalogue service bound later is not
        // picked up.
        std::shared_ptr<IConfiguracaoCatalogoService> catalogo =
            inj.isBound<IConfiguracaoCatalogoService>() ? inj.get<IConfiguracaoCatalogoService>() : nullptr;
        e.desligarCatalogo = [catalogo] {
            if (catalogo) desligarCanaisCatalogo(*catalogo);
        };
        e.registrarEstado = [](const QString& estado) { Logger::saveBaseCentralizadaHabilitadaDesabilitada(estado); };
        e.restaurarPonto = [] { SQFlitePontoDeRestauracao::restaurar(); };
        // The page reads the global store; the controller lives with the module and holds its parts.
        auto controller = std::make_shared<SincronizacaoBaseCentralizadaController>(
            inj.get<IBaseCentralizadaService>(), inj.get<IDispositivoClienteService>(), std::move(e));
        // The deleter holds the real owner of the controller together with both stores. When the
        // last copy of the returned pointer goes, it releases the controller first, and the stores
        // follow when the deleter itself is destroyed. The controller's plain pointers therefore
        // stay valid through its destructor.
        return std::shared_ptr<SincronizacaoBaseCentralizadaController>(
            controller.get(), [controller, store, sincInfo](SincronizacaoBaseCentralizadaController*) mutable { controller.reset(); });
    });
}

std::vector<ModuleRoute> BaseCentralizadaModule::routes() const
{
    // The page receives the backup as a callback that shares ownership of the controller, so it
    // needs no knowledge of BackupController.
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        auto backup = a.injector->get<BackupController>();
        return new SincronizacaoBaseCentralizadaPage(
            a.injector->get<SincronizacaoBaseCentralizadaController>(),
            [backup](QWidget* contexto) { return fazerBackup(backup, contexto); });
    }),
            ModuleRoute::child(QStringLiteral("/identificacao_base_centralizada"), [](const RouteArgs& a) {
                // The synchronisation page's device and serial, copied.
                auto origem = a.injector->get<SincronizacaoBaseCentralizadaController>();
                auto c = std::make_shared<IdentificacaoBaseCentralizadaController>(std::make_shared<DispositivoClienteService>());
                // Loaded before the page is constructed, so the page starts with the values in
                // place; an absent serial is passed as an empty string.
                c->load(origem->dispositivoCliente, origem->serial.value_or(QString()));
                return new IdentificacaoBaseCentralizadaPage(c);
            }),
            ModuleRoute::child(QStringLiteral("/ambiente_servidor_cloud"), [](const RouteArgs& a) {
                // Edits a copy of the application's state; the service stores it.
                auto c = std::make_shared<AmbienteServidorCloudController>(a.injector->get<IBaseCentralizadaService>(),
                                                                           a.injector->get<BaseCentralizadaStore>().get());
                c->load();
                return new AmbienteServidorCloudPage(c);
            })};
}
