/*
 * Registers the home screen's services and controllers as lazy singletons and builds the page for
 * the "/" route. An adapter answers the dashboard controller's questions from the application's
 * global state, its services and the updater. Calls to the updater and the NF-e service go through
 * Background and are awaited by small free coroutines, while work nobody waits for logs its own
 * failures. Several services are optional: when they are not bound, a null pointer is passed on
 * and the code that uses it falls back to doing nothing or to an empty answer. The route copies
 * shared pointers into the page's function hooks, then creates the page and starts it without
 * waiting.
 */
#include "modules/dashboard/dashboard_module.h"

#include "modules/administrativo/config_conta_digital/repositories/conta_digital_config_repository_local.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/pix_config/pix_config_module.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "shared/api/service_urls.h"
#include "shared/utils/export_utils.h"

#include "modules/integracoes/delivery/submodules/catalogo_online/poller_catalogo_online.h"

#include "modules/administrativo/config_mesas_comandas/config_mesas_comandas_atual.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/operador/sessao_operador.h"
#include "modules/pdv/services/pdv_produto_service.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_service.h"
#include "modules/dashboard/aviso_config_nfce_pendente_controller.h"
#include "modules/dashboard/certificado_digital_disponivel.h"
#include "modules/dashboard/dashboard_controller.h"
#include "modules/release_notes/release_note_widget.h"
#include "shared/exceptions/app_exception.h"
#include "modules/dashboard/dashboard_page.h"
#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "shared/repositories/base_centralizada_context.h"
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"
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

// Downloads and runs the update inside a background task. `progresso` is called from within that
// task with the bytes downloaded and the total size, not from the coroutine that awaits here, and
// it may be empty.
QCoro::Task<void> baixarInstalador(std::function<void(qint64, qint64)> progresso)
{
    auto download = Background::run([progresso] {
        AutoUpdatePlugin::instance().update([progresso](const AutoUpdatePlugin::Progress& p) {
            if (progresso) progresso(p.downloaded, p.size);
        });
    });
    co_await std::move(download);
}

// The shared pointer is a parameter, so the object stays alive until the check ends even if the
// page and its hooks are destroyed first.
QCoro::Task<void> validadeCertificado(std::shared_ptr<INfeConfigAtual> app)
{
    co_await app->verificaValidadeCertificado();
}

}  // namespace

namespace {

QCoro::Task<std::optional<NfeConfigDto>> lerNfeConfig(std::shared_ptr<INfeConfigService> s)
{
    // A missing service looks the same to the caller as missing settings. Reading can be skipped
    // quietly; saving, below, cannot.
    if (!s) co_return std::nullopt;
    auto leitura = Background::run([s] { return s->getFirst(); });
    std::optional<NfeConfigDto> c = co_await std::move(leitura);
    co_return c;
}

QCoro::Task<void> salvarNfe(std::shared_ptr<INfeConfigService> s, NfeConfigDto config)
{
    // Throws instead of returning, so that a caller never takes settings for saved when there is
    // no service to save them.
    if (!s) throw AppException(QStringLiteral("Não foi possível salvar as configurações da NF-e."));
    // `mutable` lets saveOrUpdate receive the captured copy as a non-const object. Anything it
    // writes into that object stays in the copy and does not reach the caller.
    auto gravacao = Background::run([s, config]() mutable { s->saveOrUpdate(config); });
    co_await std::move(gravacao);
}

// One helper for both questions to the updater: perguntarPlugin(true) asks hasToUpdate(),
// perguntarPlugin(false) asks needUpdate().
QCoro::Task<bool> perguntarPlugin(bool minima)
{
    auto consulta = Background::run([minima] {
        return minima ? AutoUpdatePlugin::instance().hasToUpdate() : AutoUpdatePlugin::instance().needUpdate();
    });
    const bool r = co_await std::move(consulta);
    co_return r;
}

QCoro::Task<void> guardarVersaoMinima(std::shared_ptr<IEstadoAplicacao> app)
{
    auto consulta = Background::run([] { return AutoUpdatePlugin::instance().minimumVersionNeeded(); });
    const std::optional<QString> minima = co_await std::move(consulta);
    // The record is read after the await, so changes made to the settings during the query are
    // part of the copy that is written back.
    std::optional<AppConfigDto> c = app->config.appConfig();
    // Writes only when there is something new. With "2.0" stored and "2.0" reported nothing
    // happens; with "2.1" reported, or nothing stored yet, the record is updated. An updater that
    // reports no minimum leaves the stored one in place.
    if (!c || !minima || c->versaoMinima == minima) co_return;
    c->versaoMinima = minima;
    app->updateConfig(*c);
}

// What the dashboard reads of the global state.
struct EstadoDashboard {
    std::shared_ptr<ISessaoOperador> sessao;
    std::shared_ptr<IEmpresaAtual> empresa;
    std::shared_ptr<INfeConfigAtual> nfe;
    std::shared_ptr<IEstadoAplicacao> app;
    std::shared_ptr<IConfigMesasComandasAtual> mesas;
    // The marketplace poller, when the root made one.
    std::shared_ptr<IPollingIFood> pollingIFood;

    static EstadoDashboard de(Injector& inj)
    {
        // The braces fill the members by position, so this order has to follow the declarations
        // above. Only the marketplace poller is tested with isBound and may be null; the other
        // members are used without a null check.
        return {inj.get<ISessaoOperador>(), inj.get<IEmpresaAtual>(), inj.get<INfeConfigAtual>(), inj.get<IEstadoAplicacao>(),
                inj.get<IConfigMesasComandasAtual>(), inj.isBound<IPollingIFood>() ? inj.get<IPollingIFood>() : nullptr};
    }
};

// The dashboard's view of the global state; steps of subsystems not built keep the default hooks.
class DashboardAmbienteApp : public IDashboardAmbiente {
public:
    // The last three services may be null, and the methods that use them have to allow for it.
    DashboardAmbienteApp(EstadoDashboard estado, std::shared_ptr<Router> router, std::shared_ptr<INfeConfigService> nfeConfig,
                         std::shared_ptr<IBaseCentralizadaService> baseCentralizada = nullptr,
                         std::shared_ptr<IPollerCatalogoOnline> catalogo = nullptr)
        : estado_(std::move(estado)), router_(std::move(router)), nfeConfig_(std::move(nfeConfig)),
          baseCentralizada_(std::move(baseCentralizada)), catalogo_(std::move(catalogo)) {}

    QCoro::Task<bool> verificaOperadorLogado() override { co_return co_await estado_.sessao->verificaOperadorLogado(); }
    void irParaLogin() override
    {
        // A failed navigation is logged and goes no further, so the caller carries on as if the
        // login page had opened.
        try {
            router_->pushReplacement(QStringLiteral("/operador/login"));
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
        }
    }
    bool dadosEmpresaCarregados() override { return estado_.empresa->dadosEmpresa.peek().has_value(); }
    QCoro::Task<bool> contaDigitalHabilitada() override
    {
        try {
            co_return ContaDigitalConfigLeitura::habilitada();
        } catch (const std::exception& e) {
            // An unreadable row hides the balance card; the refresh goes on.
            Logger::saveLogFile(e, Logger::currentStackTrace());
        }
        // Reached only after the exception above was logged; an unreadable setting counts as a
        // disabled account.
        co_return false;
    }
    void carregarDadosEmpresa() override
    {
        // Not awaited by the refresh: a failure only reaches the log.
        try {
            (void)estado_.empresa->carregarDadosEmpresa();
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
        }
    }
    // The service is copied into a free coroutine, so the pending read does not depend on this
    // object staying alive. The save below works the same way.
    QCoro::Task<std::optional<NfeConfigDto>> nfeConfig() override { return lerNfeConfig(nfeConfig_); }
    QCoro::Task<void> salvarNfeConfig(NfeConfigDto config) override { return salvarNfe(nfeConfig_, std::move(config)); }
    void setModoOffline(bool valor) override { estado_.nfe->setModoOffline(valor); }
    std::optional<ConfigMesasComandasResumo> configMesasComandas() override
    {
        const std::optional<ConfigMesasComandasDto>& c = estado_.mesas->configMesasComandas.peek();
        if (!c) return std::nullopt;
        // `isMesa` is true for `mesas` alone; every other service type counts as not being tables.
        return ConfigMesasComandasResumo{c->habilitado, c->tipoAtendimento == EnumTipoAtendimentoConfig::mesas};
    }
    std::optional<bool> hideValoresDashboardSalvo() override
    {
        const auto c = estado_.app->config.appConfig();
        // No record is reported as null rather than false, so the caller can tell "nothing saved"
        // from "saved as visible".
        if (!c) return std::nullopt;
        return c->hideValoresDashboard;
    }
    void salvarHideValoresDashboard(bool valor) override
    {
        auto c = estado_.app->config.appConfig();
        // Without a settings record the choice is dropped; no record is created just to hold it.
        if (!c) return;
        c->hideValoresDashboard = valor;
        estado_.app->updateConfig(*c);
    }
    void iniciarPollers() override
    {
        // Null when no such poller was bound at the time this object was created.
        if (estado_.pollingIFood) estado_.pollingIFood->start();
        // The catalogue's poller checks its own settings and election; a second start does nothing.
        if (catalogo_) catalogo_->start();
    }
    void prepararTelaVenda() override
    {
        // Once per run (the service keeps it so), after the home screen is up.
        (void)Background::start([] {
            // The task's handle is discarded, so the exception has to be caught inside the task or
            // nobody would see it. The other Background::start calls here follow the same rule.
            try {
                PdvProdutoService::prepararMemoria();
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        });
    }
    QCoro::Task<bool> needUpdate() override { return perguntarPlugin(false); }
    QCoro::Task<bool> hasToUpdate() override { return perguntarPlugin(true); }
    QCoro::Task<void> registrarVersaoMinima() override { return guardarVersaoMinima(estado_.app); }
    void verificarServicoSincronizacao() override
    {
        // Idempotent: the engine keeps one timer, the re-registration runs once per installation.
        if (!baseCentralizada_ || !BaseCentralizadaContext::ativada()) return;
        // A local copy is captured instead of `this`, so the service stays alive for the task even
        // if this object is destroyed before it runs.
        auto servico = baseCentralizada_;
        (void)Background::start([servico] {
            try {
                servico->start_sync();
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        });
    }
    bool precisaAtualizarSenhaCloud() override
    {
        // False without the service or with the centralized base switched off, so a true answer
        // also means that baseCentralizada_ is not null.
        if (!baseCentralizada_ || !BaseCentralizadaContext::ativada()) return false;
        const auto& empresa = estado_.empresa->dadosEmpresa.peek();
        // True as long as the loaded company data still holds a value in cpfCnpjAntigo; company
        // data that is not loaded yet answers false.
        return empresa && empresa->cpfCnpjAntigo.has_value();
    }
    // To be called only after precisaAtualizarSenhaCloud() answered true: that is what guarantees
    // the service used in the task, and it is not tested again here.
    void atualizaSenhaCloud() override
    {
        // Not awaited: a failure goes to the log and the change is tried at the next load.
        auto servico = baseCentralizada_;
        (void)Background::start([servico] {
            try {
                servico->atualizaSenhaQuelvoCloud();
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        });
    }
    void enviarLogsApi() override
    {
        // The empty first callback is the success case; only a failure needs handling, and it ends
        // in the log.
        estado_.app->enviarLogsApi().then([] {}, [](const std::exception& e) { Logger::saveLogFile(e, Logger::currentStackTrace()); });
    }

private:
    EstadoDashboard estado_;
    std::shared_ptr<Router> router_;
    std::shared_ptr<INfeConfigService> nfeConfig_;
    std::shared_ptr<IBaseCentralizadaService> baseCentralizada_;
    std::shared_ptr<IPollerCatalogoOnline> catalogo_;
};

// Turns an unbound NF-e service into a null pointer, which lerNfeConfig answers with null and
// salvarNfe with an exception.
std::shared_ptr<INfeConfigService> nfeConfigDe(Injector& inj)
{
    return inj.isBound<INfeConfigService>() ? inj.get<INfeConfigService>() : nullptr;
}

}  // namespace

bool DashboardModule::rotaExiste(const QString& path)
{
    // Asks the Router class, so it works without a router instance; the page's own hook of the
    // same name asks the instance it was given.
    return Router::resolvesInApplication(path);
}

void DashboardModule::ligarAtualizacao(DashboardPageAmbiente& amb)
{
    // These lambdas are plain functions that return the task of a free coroutine. Whatever the
    // task needs travels as a parameter, so it does not matter when the lambda itself is
    // destroyed.
    amb.versaoDisponivel = [] { return versaoPublicada(); };
    amb.baixarAtualizacao = [](std::function<void(qint64, qint64)> progresso) { return baixarInstalador(std::move(progresso)); };
}

// Registration order is free where a factory fetches its dependencies, since that happens on first
// use. The isBound tests inside the factories also run at that moment: an optional service has to
// be bound before the singleton is first requested, or the instance keeps working without it.
void DashboardModule::binds(Injector& i)
{
    i.bindLazySingleton<IDashboardService>([] { return std::make_shared<DashboardService>(); });
    i.bindLazySingleton<IDashboardAmbiente>(
        [](Injector& inj) {
            return std::make_shared<DashboardAmbienteApp>(
                EstadoDashboard::de(inj), inj.get<Router>(), nfeConfigDe(inj),
                inj.isBound<IBaseCentralizadaService>() ? inj.get<IBaseCentralizadaService>() : nullptr,
                inj.isBound<IPollerCatalogoOnline>() ? inj.get<IPollerCatalogoOnline>() : nullptr);
        });
    i.bindLazySingleton<DashboardController>([](Injector& inj) { return std::make_shared<DashboardController>(inj.get<IDashboardAmbiente>()); });
    i.bindLazySingleton<TotalVendasHojeCardController>(
        [](Injector& inj) { return std::make_shared<TotalVendasHojeCardController>(inj.get<IDashboardService>()); });
    i.bindLazySingleton<TotaisCaixaAtualCardController>(
        [](Injector& inj) { return std::make_shared<TotaisCaixaAtualCardController>(inj.get<IDashboardService>()); });
    i.bindLazySingleton<TotalAReceberCardController>(
        [](Injector& inj) { return std::make_shared<TotalAReceberCardController>(inj.get<IDashboardService>()); });
    bindPixContaDigitalServicos(i);
    i.bindLazySingleton<ContaDigitalCardController>([](Injector& inj) {
        auto c = std::make_shared<ContaDigitalCardController>(inj.get<IContaDigitalConfigService>());
        // A catalogue order paid online and downloaded from the base moves the balance.
        if (inj.isBound<ServicosEntidades>()) {
            // The sales service holds the listener, so a strong pointer in it would keep the card
            // controller alive. With the weak one, lock() gives null once the controller is gone
            // and the sale is ignored.
            std::weak_ptr<ContaDigitalCardController> fraco = c;
            inj.get<ServicosEntidades>()->vendas()->listenManySaved([fraco](const VendaDto& venda) {
                auto card = fraco.lock();
                // Sales that do not move the balance are filtered out first, so they cause no new
                // read. The listener cannot wait, hence the detached task.
                if (card && ContaDigitalCardController::mudaSaldo(venda)) detach(card->aoSalvarVenda());
            });
        }
        return c;
    });
    i.bindLazySingleton<ICertificadoDigitalApiService>([] { return std::make_shared<CertificadoDigitalApiService>(); });
    i.bindLazySingleton<CertificadoDigitalDisponivelController>([](Injector& inj) {
        CertificadoDigitalDisponivelController::Fontes f;
        // Without a company service the source below answers null, the same as when no company is
        // stored.
        auto empresas = inj.isBound<IDadosEmpresaService>() ? inj.get<IDadosEmpresaService>() : nullptr;
        f.dadosEmpresa = [empresas]() -> std::optional<DadosEmpresaDto> { return empresas ? empresas->getFirst() : std::nullopt; };
        f.nfeConfig = nfeConfigDe(inj);
        f.api = inj.get<ICertificadoDigitalApiService>();
        return std::make_shared<CertificadoDigitalDisponivelController>(std::move(f));
    });
    i.bindLazySingleton<IConfiguracoesPendentesNFeService>([] { return std::make_shared<ConfiguracoesPendentesNFeService>(); });
    i.bindLazySingleton<AvisoConfigNFCePendenteController>([](Injector& inj) {
        // Weak pointers keep this controller from extending the life of the global state. Once
        // that state is gone, both reads answer null and updateConfig does nothing.
        std::weak_ptr<IEmpresaAtual> empresa = inj.get<IEmpresaAtual>();
        std::weak_ptr<IEstadoAplicacao> app = inj.get<IEstadoAplicacao>();
        AvisoConfigNFCePendenteController::Fontes f;
        f.dadosEmpresa = [empresa]() -> std::optional<DadosEmpresaDto> {
            auto a = empresa.lock();
            return a ? a->dadosEmpresaGravados() : std::nullopt;
        };
        f.appConfig = [app]() -> std::optional<AppConfigDto> {
            auto a = app.lock();
            return a ? a->config.appConfig() : std::nullopt;
        };
        f.updateConfig = [app](const AppConfigDto& c) {
            if (auto a = app.lock()) a->updateConfig(c);
        };
        return std::make_shared<AvisoConfigNFCePendenteController>(inj.get<IConfiguracoesPendentesNFeService>(), std::move(f));
    });
    i.bindLazySingleton<DashboardAlertasController>([](Injector& inj) {
        // The third constructor argument, idDispositivo, stays at its empty default.
        return std::make_shared<DashboardAlertasController>(inj.get<IDashboardService>(), inj.get<IDashboardAmbiente>());
    });
}

std::vector<ModuleRoute> DashboardModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& inj = *a.injector;
        // The controllers are passed by position, so this order has to match DashboardManager.
        // They are the injector's singletons: a page opened later gets the same objects with the
        // values they already hold.
        DashboardManager m{inj.get<DashboardController>(), inj.get<TotalVendasHojeCardController>(),
                           inj.get<TotaisCaixaAtualCardController>(), inj.get<TotalAReceberCardController>(),
                           inj.get<DashboardAlertasController>(), inj.get<CertificadoDigitalDisponivelController>(),
                           inj.get<AvisoConfigNFCePendenteController>(), inj.get<ContaDigitalCardController>()};
        auto app = inj.get<IEstadoAplicacao>();
        auto sessao = inj.get<ISessaoOperador>();
        auto nfe = inj.get<INfeConfigAtual>();
        auto router = inj.get<Router>();
        // Each hook copies the shared pointers it needs, because the page calls them long after
        // this factory has returned.
        DashboardPageAmbiente amb;
        amb.nomeAplicativo = [app] { return app->customizacaoApp.peek().appName; };
        // Null means that nobody is logged in, while an operator without a name gives an empty
        // string; the page can tell the two apart.
        amb.operadorNome = [sessao]() -> std::optional<QString> {
            const auto& op = sessao->operador.peek();
            if (!op) return std::nullopt;
            return op->nome.value_or(QString());
        };
        amb.isAdmin = [sessao] { return sessao->operadorAdmin(); };
        amb.funcaoOperador = [sessao]() -> std::optional<int> {
            const auto& op = sessao->operador.peek();
            if (!op) return std::nullopt;
            return static_cast<int>(op->funcao);
        };
        amb.rotaExiste = [router](const QString& path) { return router->resolves(path); };
        amb.abrirContaDigital = [] { OpenUrlUtils::open(ServiceUrls::contaDigitalUrl()); };
        // The page receives a raw pointer and no ownership, so the store has to outlive the page.
        // When the store is not bound the field keeps its default.
        if (inj.isBound<BaseCentralizadaStore>()) amb.baseCentralizada = inj.get<BaseCentralizadaStore>().get();
        // The captured router and the `path` reference are used to start the push, before the
        // first suspension. Code added after the await must not rely on them, since the lambda or
        // the caller's string may be gone by then.
        amb.abrir = [router](const QString& path) -> QCoro::Task<void> { (void)co_await router->push(path); };
        amb.abrirRelatorioFiltrado = [router](const QString& path, const QVariantMap& args) -> QCoro::Task<void> {
            // The report filters at once on the preset it was given.
            QVariantMap argumentos = args;
            // Inserted into a copy and after the caller's arguments, so it replaces a value the
            // caller may have set under the same key.
            argumentos.insert(QLatin1String(RelatorioAmbiente::kArgAbertoPeloDashboard), true);
            (void)co_await router->push(path, argumentos);
        };
        amb.sair = [router] {
            // The hook lets no std::exception out to the page: if the login route cannot be
            // opened, the failure is logged and the operator stays where they are.
            try {
                router->navigate(QStringLiteral("/operador/login"));
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        };
        ligarAtualizacao(amb);
        amb.verificarCertificado = [nfe] { return validadeCertificado(nfe); };
        amb.verificarContingencia = [nfe] { return nfe->verificarContingencia(); };
        // A desktop has no built-in printer: nothing to create.
        amb.criarConfiguracaoInnerPrinter = [] {};
        // `abrir` is copied out of `amb` because `amb` is moved into the page below. Dereferencing
        // `app` relies on the shared pointer this hook holds.
        amb.exibirNovidades = [app, abrir = amb.abrir](QWidget* context) {
            return ReleaseNoteWidget::exibirNovidadesSeNecessario(context, *app, abrir);
        };
        // Every hook has to be set before this line, as both structures are moved from here and
        // any later change to them would not reach the page.
        auto* page = new DashboardPage(std::move(m), std::move(amb));
        // The route must return its widget right away, so loading is started and not awaited. A
        // failure while loading goes to the log and the page stays on screen.
        page->iniciar().then([] {}, [](const std::exception& e) { Logger::saveLogFile(e, Logger::currentStackTrace()); });
        return page;
    })};
}
