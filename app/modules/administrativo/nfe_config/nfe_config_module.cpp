/*
 * Wires the "Nota fiscal" settings into the application: binds registers the services and the
 * controller, routes builds the two pages on that controller, and abrirEVerificarEmissao opens the
 * settings from another page and reports the result. The bindings are lazy, so their factories run
 * at the first get and look up the optional pieces at that moment. The controller reaches the
 * router and the application state through lambdas over weak pointers, which do nothing once the
 * target is gone.
 */
#include "modules/administrativo/nfe_config/nfe_config_module.h"

#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"
#include "modules/administrativo/base_centralizada/services/dispositivo_cliente_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_controller.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/instituicao_financeira/services/instituicao_financeira_service.h"
#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/nfe_config/pages/nfe_config_page.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/module/router.h"

namespace {

template <typename I>
std::shared_ptr<I> seHouver(Injector& inj)
{
    // get is called only for a bound type, so an absent optional service becomes null and the
    // receiver decides what that means.
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

// A free coroutine: its parameters live in its frame, whatever becomes of the caller's lambda.
QCoro::Task<void> abrirDadosEmpresa(std::weak_ptr<Router> router)
{
    auto r = router.lock();
    if (!r) co_return;
    DadosEmpresaArgsPage args;
    args.primeirosPassos = true;
    // The company page stays open after this call: nobody waits for it to close.
    detach([](std::shared_ptr<Router> r, QVariantMap a) -> QCoro::Task<void> {
        // The lambda captures nothing and takes the router and the arguments by value: they live
        // in the coroutine's frame, which outlasts the temporary lambda and keeps the router alive
        // while the page is open.
        QCoro::Task<QVariant> aberta = r->push(route().module(QStringLiteral("dados_empresa")).to(), a);
        co_await std::move(aberta);
    }(r, args.toMap()));
    co_return;
}

}  // namespace

QString NfeConfigModule::rota() { return route().module(QStringLiteral("nfe_config")).to(); }

QString NfeConfigModule::rotaPrimeirosPassos()
{
    return route().module(QStringLiteral("nfe_config")).page(QStringLiteral("nfe_config_primeiros_passos")).to();
}

void NfeConfigModule::binds(Injector& injector)
{
    // The sync services are bound by the synchronisation once it exists; until then a save with
    // the centralised base active is refused by each service.
    injector.bindLazySingleton<INfeConfigService>([](Injector& inj) {
        return std::make_shared<NfeConfigService>(std::make_shared<NfeConfigRepositoryLocal>(), seHouver<INfeConfigSincService>(inj));
    });
    injector.bindLazySingleton<INfeConfigDispositivoService>([] {
        return std::make_shared<DispositivoClienteService>(std::make_shared<DispositivoClienteRepositoryLocal>());
    });
    injector.bindLazySingleton<IInstituicaoFinanceiraService>([](Injector& inj) {
        return std::make_shared<InstituicaoFinanceiraService>(std::make_shared<InstituicaoFinanceiraRepositoryLocal>(),
                                                              seHouver<IInstituicaoFinanceiraSincService>(inj));
    });
    injector.bindLazySingleton<IAutorizacaoObterXmlService>([](Injector& inj) {
        return std::make_shared<AutorizacaoObterXmlService>(std::make_shared<AutorizacaoObterXmlRepositoryLocal>(),
                                                            seHouver<IAutorizacaoObterXmlSincService>(inj));
    });
    // An implementation bound earlier is kept; the other services here are bound without that
    // test.
    if (!injector.isBound<ICertificadoDigitalApiService>())
        injector.bindLazySingleton<ICertificadoDigitalApiService>([] { return std::make_shared<CertificadoDigitalApiService>(); });
    injector.bindLazySingleton<NfeConfigController>([](Injector& inj) {
        NfeConfigController::Servicos s;
        s.nfeConfig = inj.get<INfeConfigService>();
        s.dispositivos = inj.get<INfeConfigDispositivoService>();
        s.dadosEmpresa = inj.get<IDadosEmpresaService>();
        s.instituicoes = inj.get<IInstituicaoFinanceiraService>();
        s.autorizacoes = inj.get<IAutorizacaoObterXmlService>();
        s.certificados = inj.get<ICertificadoDigitalApiService>();
        // The lambda below owns this repository, so it lives as long as the controller's
        // ultimoNumero.
        auto notas = std::make_shared<NotaFiscalRepositoryLocal>();
        s.ultimoNumero = [notas](int serie, fiskaro::EnumModelo modelo) { return notas->getUltimoNumeroBySerieModelo(serie, modelo); };
        std::weak_ptr<IEstadoAplicacao> app = seHouver<IEstadoAplicacao>(inj);
        auto config = seHouver<IAppConfigService>(inj);
        // Without a settings service appConfig stays an empty std::function, which must be tested
        // before use, as calling it throws std::bad_function_call. updateConfig is set in both
        // cases.
        if (config) s.appConfig = [config] { return config->getFirst(); };
        s.updateConfig = [app](const AppConfigDto& c) {
            if (auto a = app.lock()) a->updateConfig(c);
        };
        // Weak, so that the controller does not keep the router alive; fechar locks it for the
        // length of one call.
        std::weak_ptr<Router> router = inj.get<Router>();
        s.fechar = [router] {
            if (auto r = router.lock()) r->pop();
        };
        s.abrirDadosEmpresaPrimeirosPassos = [router] { return abrirDadosEmpresa(router); };
        return std::make_shared<NfeConfigController>(std::move(s));
    });
}

std::vector<ModuleRoute> NfeConfigModule::routes() const
{
    // Runs when a page is built, with that page's injector. If the state holder is unbound then,
    // or gone later, configEmVigor answers none and setModoHomologacao does nothing.
    const auto ambiente = [](Injector& inj) {
        NfeConfigAmbiente a;
        std::weak_ptr<INfeConfigAtual> app = inj.isBound<INfeConfigAtual>() ? inj.get<INfeConfigAtual>() : nullptr;
        a.configEmVigor = [app]() -> std::optional<NfeConfigDto> {
            auto c = app.lock();
            return c ? c->nfeConfigDto() : std::nullopt;
        };
        a.setModoHomologacao = [app](bool v) {
            if (auto c = app.lock()) c->setModoHomologacao(v);
        };
        return a;
    };
    // Both builders take their own copy of ambiente, as they run after this method has returned.
    return {ModuleRoute::child(QStringLiteral("/"),
                               [ambiente](const RouteArgs& a) -> QWidget* {
                                   return new NfeConfigPage(a.injector->get<NfeConfigController>(), ambiente(*a.injector));
                               }),
            ModuleRoute::child(QStringLiteral("/nfe_config_primeiros_passos"), [ambiente](const RouteArgs& a) -> QWidget* {
                return new NfeConfigPagePrimeirosPassos(a.injector->get<NfeConfigController>(), ambiente(*a.injector));
            })};
}

QCoro::Task<bool> NfeConfigModule::abrirEVerificarEmissao(QWidget* context)
{
    // context is needed only here, before the first wait. Outside a router the answer is false and
    // nothing opens.
    Router* r = Router::of(context);
    if (!r) co_return false;
    QCoro::Task<QVariant> aberta = r->push(rota());
    co_await std::move(aberta);
    // The answer comes from a fresh database read, not from what the page returned, so leaving
    // without saving reports the stored state. No row, or an unset switch, counts as off.
    auto leitura = Background::run([] { return NfeConfigService().getFirst(); });
    const std::optional<NfeConfigDto> config = co_await std::move(leitura);
    co_return config && config->habilitada();
}
