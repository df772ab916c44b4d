#include "shell/app_entry.h"

#include <exception>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>
#include <QThreadPool>
#include <QTimer>

#include "app_module.h"
#include "app_widget.h"
#include "shared/analytics/coleta_configuracao.h"
#include "shared/components/app_locale.h"
#include "shared/classes/background.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/restart_app_utils.h"
#include "shared/utils/versao_aplicativo.h"

#include "app_controller.h"
#include "modules/dashboard/dashboard_page.h"
#include "modules/app_config/auto_update_plugin_linux.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/plugins/fullscreen_plugin.h"
#include "shared/plugins/plugin_manager.h"

namespace app_entry {
namespace {

// The guarded zone: an error escaping an event handler is logged and the application goes on.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
        } catch (...) {
            Logger::saveLogFile(QStringLiteral("Erro desconhecido"), Logger::currentStackTrace());
        }
        return false;
    }
};

std::shared_ptr<AppModule> rootModule;
BindingScope* rootScope = nullptr;

// Ends the process once the first screen after the splash has painted (the dashboard: with its
// figures read): the start-up bench times a start from outside with it.
class SairAposPrimeiroQuadro : public QObject {
public:
    explicit SairAposPrimeiroQuadro(Router& router) : QObject(&router), router_(router) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || !alvo->isWidgetType() || router_.currentPath() == QStringLiteral("/")) return false;
        QWidget* pagina = router_.currentPage();
        // On the dashboard, the paint that counts is one after its figures are read.
        if (const DashboardPage* painel = dashboardEm(pagina); painel && !painel->figurasCarregadas()) return false;
        if (pagina && (alvo == pagina || pagina->isAncestorOf(static_cast<QWidget*>(alvo)))) {
            qApp->removeEventFilter(this);
            // exit, not quit: quit closes the window, which asks the user first.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    static const DashboardPage* dashboardEm(QWidget* pagina)
    {
        if (!pagina) return nullptr;
        if (auto* p = dynamic_cast<const DashboardPage*>(pagina)) return p;
        for (QWidget* w : pagina->findChildren<QWidget*>())
            if (auto* p = dynamic_cast<const DashboardPage*>(w)) return p;
        return nullptr;
    }

    Router& router_;
};

// The rebuild after a restore: installed when the library loads, before any screen can ask.
[[maybe_unused]] const bool rebuildInstalado = (RestartAppUtils::setRebuild([](QMainWindow& w) { buildRoot(w); }), true);

}  // namespace

QString applicationVersion() { return versaoAplicativo(); }

std::unique_ptr<QApplication> createApplication(int& argc, char** argv)
{
    AppLocale::prepararAmbiente();
    auto app = std::make_unique<GuardedApplication>(argc, argv);
    AppLocale::install(*app);
    return app;
}

int start(QMainWindow& window, const QStringList& arguments)
{
#ifndef _WIN32
    AutoUpdatePluginLinux::Dependencies deps = AutoUpdatePluginLinux::defaults();
    // The global state is built after the plugins: reach it when asked.
    deps.appConfig = [] { return Injector::instance().get<AppController>()->config.appConfig(); };
    deps.saveConfig = [](const AppConfigDto& c) { Injector::instance().get<AppController>()->updateConfig(c); };
    deps.appVersion = [] { return plugin().deviceInfo.appVersion(); };
    AutoUpdatePluginLinux::registrar(std::move(deps));
#endif
    PluginManager::getInstance();
    // A clean exit lets go of the database, so the next start knows the last session ended well.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { SQFLiteHelper::closeDb(); });
    // On Windows the host gives no console; here the process's own stdout is the console.
    buildRoot(window);
    if (arguments.contains(QStringLiteral("--quit-after-first-frame")))
        if (auto* root = qobject_cast<AppWidget*>(window.centralWidget())) new SairAposPrimeiroQuadro(root->router());
    return 0;
}

void shutdown(QMainWindow& window)
{
    delete window.takeCentralWidget();
    if (rootScope) Injector::instance().popScope(*rootScope);
    rootScope = nullptr;
    rootModule.reset();
    QThreadPool::globalInstance()->waitForDone();
    // Work still out (a report on its way) gets a moment to end before the database goes;
    // a server that hangs does not hold the exit.
    Background::pool().waitForDone(5000);
    SQFLiteHelper::closeDb();
    // The analytics sender gets its two seconds; what is left is dropped.
    ColetaConfiguracao::encerrar();
}

void buildRoot(QMainWindow& window)
{
    Injector& injector = Injector::instance();
    // A rebuild (after a restore) starts from a clean root: old screens, then old bindings.
    delete window.takeCentralWidget();
    if (rootScope) injector.popScope(*rootScope);
    rootModule = std::make_shared<AppModule>();
    rootScope = &rootModule->start(injector, "root");
    auto* root = new AppWidget(injector, rootModule, &window);
    root->toggleFullScreen = [] { plugin().fullscreen.toggle(); };
    window.setCentralWidget(root);
}

}  // namespace app_entry
