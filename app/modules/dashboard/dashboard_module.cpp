#include "modules/dashboard/dashboard_module.h"

#include "app_controller.h"
#include "app_module.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/dashboard/dashboard_controller.h"
#include "modules/dashboard/dashboard_page.h"
#include "shared/classes/background.h"
#include "shared/module/router.h"
#include "shared/plugins/auto_update_plugin.h"
#include "shared/services/logger.h"

namespace {

// Coroutines take what they use as parameters: a lambda's captures would die with it.
QCoro::Task<QString> versaoPublicada()
{
    auto leitura = Background::run([] { return AutoUpdatePlugin::instance().latestVersionAvailable(); });
    co_return co_await std::move(leitura);
}

QCoro::Task<void> baixarInstalador(std::function<void(qint64, qint64)> progresso)
{
    auto download = Background::run([progresso] {
        AutoUpdatePlugin::instance().update([progresso](const AutoUpdatePlugin::Progress& p) {
            if (progresso) progresso(p.downloaded, p.size);
        });
    });
    co_await std::move(download);
}

QCoro::Task<void> validadeCertificado(std::shared_ptr<AppController> app)
{
    co_await app->verificaValidadeCertificado();
}

}  // namespace

namespace {

bool rotaExiste(const QString& path)
{
    const QString primeiro = QStringLiteral("/") + path.section(QLatin1Char('/'), 1, 1, QString::SectionSkipEmpty);
    for (const auto& r : AppModule().routes())
        if (r.path == primeiro) return true;
    return false;
}

// The dashboard's view of the global state; steps of subsystems not built keep the default hooks.
class DashboardAmbienteApp : public IDashboardAmbiente {
public:
    DashboardAmbienteApp(std::shared_ptr<AppController> app, std::shared_ptr<Router> router)
        : app_(std::move(app)), router_(std::move(router)) {}

    QCoro::Task<bool> verificaOperadorLogado() override { co_return co_await app_->verificaOperadorLogado(); }
    void irParaLogin() override
    {
        try {
            router_->pushReplacement(QStringLiteral("/operador/login"));
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
        }
    }
    bool dadosEmpresaCarregados() override { return app_->dadosEmpresa.peek().has_value(); }
    void carregarDadosEmpresa() override {}
    QCoro::Task<bool> nfcHabilitada() override
    {
        auto s = app_->servicos.nfeConfig;
        if (!s) co_return false;
        const auto c = s->getFirst();
        co_return c && c->isNfcHabilitada;
    }
    std::optional<bool> hideValoresDashboardSalvo() override
    {
        const auto c = app_->config.appConfig();
        if (!c) return std::nullopt;
        return c->hideValoresDashboard;
    }
    void salvarHideValoresDashboard(bool valor) override
    {
        auto c = app_->config.appConfig();
        if (!c) return;
        c->hideValoresDashboard = valor;
        app_->updateConfig(*c);
    }
    QCoro::Task<bool> needUpdate() override
    {
        co_return co_await Background::run([] { return AutoUpdatePlugin::instance().needUpdate(); });
    }
    QCoro::Task<bool> hasToUpdate() override
    {
        co_return co_await Background::run([] { return AutoUpdatePlugin::instance().hasToUpdate(); });
    }
    void enviarLogsApi() override
    {
        app_->enviarLogsApi().then([] {}, [](const std::exception& e) { Logger::saveLogFile(e, Logger::currentStackTrace()); });
    }

private:
    std::shared_ptr<AppController> app_;
    std::shared_ptr<Router> router_;
};

}  // namespace

void DashboardModule::binds(Injector& i)
{
    i.bindLazySingleton<IDashboardService>([] { return std::make_shared<DashboardService>(); });
    i.bindLazySingleton<IDashboardAmbiente>(
        [](Injector& inj) { return std::make_shared<DashboardAmbienteApp>(inj.get<AppController>(), inj.get<Router>()); });
    i.bindLazySingleton<DashboardController>([](Injector& inj) { return std::make_shared<DashboardController>(inj.get<IDashboardAmbiente>()); });
    i.bindLazySingleton<TotalVendasHojeCardController>(
        [](Injector& inj) { return std::make_shared<TotalVendasHojeCardController>(inj.get<IDashboardService>()); });
    i.bindLazySingleton<TotaisCaixaAtualCardController>(
        [](Injector& inj) { return std::make_shared<TotaisCaixaAtualCardController>(inj.get<IDashboardService>()); });
    i.bindLazySingleton<TotalAReceberCardController>(
        [](Injector& inj) { return std::make_shared<TotalAReceberCardController>(inj.get<IDashboardService>()); });
    i.bindLazySingleton<DashboardAlertasController>([](Injector& inj) {
        return std::make_shared<DashboardAlertasController>(inj.get<IDashboardService>(), inj.get<IDashboardAmbiente>());
    });
}

std::vector<ModuleRoute> DashboardModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& inj = *a.injector;
        DashboardManager m{inj.get<DashboardController>(), inj.get<TotalVendasHojeCardController>(),
                           inj.get<TotaisCaixaAtualCardController>(), inj.get<TotalAReceberCardController>(),
                           inj.get<DashboardAlertasController>()};
        auto app = inj.get<AppController>();
        auto router = inj.get<Router>();
        DashboardPageAmbiente amb;
        amb.nomeAplicativo = [app] { return app->customizacaoApp.peek().appName; };
        amb.operadorNome = [app]() -> std::optional<QString> {
            const auto& op = app->operador.peek();
            if (!op) return std::nullopt;
            return op->nome.value_or(QString());
        };
        amb.isAdmin = [app] { return app->operadorAdmin(); };
        amb.funcaoOperador = [app]() -> std::optional<int> {
            const auto& op = app->operador.peek();
            if (!op) return std::nullopt;
            return static_cast<int>(op->funcao);
        };
        amb.rotaExiste = rotaExiste;
        amb.abrir = [router](const QString& path) -> QCoro::Task<void> { (void)co_await router->push(path); };
        amb.sair = [router] {
            try {
                router->navigate(QStringLiteral("/operador/login"));
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        };
        amb.versaoDisponivel = [] { return versaoPublicada(); };
        amb.baixarAtualizacao = [](std::function<void(qint64, qint64)> progresso) { return baixarInstalador(std::move(progresso)); };
        amb.verificarCertificado = [app] { return validadeCertificado(app); };
        auto* page = new DashboardPage(std::move(m), std::move(amb));
        page->iniciar().then([] {}, [](const std::exception& e) { Logger::saveLogFile(e, Logger::currentStackTrace()); });
        return page;
    })};
}
