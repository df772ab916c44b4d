/*
 * Wires the fiscal menu: a shared repository, service and usage sender, controllers made on
 * request, and the route that builds the page. The service does not read application state
 * directly; it receives small functions that look up the certificate, company document, clock and
 * XML namespace whenever they are called. The page likewise receives functions that ask the
 * injector for controllers. Bindings must therefore be registered before the route's functions
 * run.
 */
#include "modules/administrativo/paf/paf_module.h"

#include "certano/src/certificate.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/paf/controllers/identificacao_paf_nfce_controller.h"
#include "modules/administrativo/paf/controllers/lista_paf_nfce_controllers.h"
#include "modules/administrativo/paf/controllers/registro_paf_nfce_controller.h"
#include "modules/administrativo/paf/controllers/uso_menu_fiscal.h"
#include "modules/administrativo/paf/controllers/vendas_identificadas_pelo_cpf_cnpj_paf_nfce_controller.h"
#include "modules/administrativo/paf/pages/menu_fiscal_page.h"
#include "modules/administrativo/paf/services/registro_paf_nfce_service.h"
#include "shared/api/service_urls.h"
#include "shared/comprovante/i_comprovante_service.h"

void PAFModule::binds(Injector& i)
{
    i.bindLazySingleton<IRegistrosPAFNFCeRepository>([](Injector& inj) {
        // Held weakly so that this local does not prolong the application state's life; if the
        // state has already gone, the version is left empty.
        std::weak_ptr<IEstadoAplicacao> app = inj.get<IEstadoAplicacao>();
        // The version is fixed at start-up; the developer data at build time.
        const QString versao = app.lock() ? app.lock()->versaoAplicativo : QString();
        // The function captures a copy of the version text, so it stays usable after the
        // application state is destroyed.
        return std::make_shared<RegistroPAFNFCeRepository>([versao] {
            return IdentificacaoPAFNFCe{IdentificacaoPAFNFCe::desenvolvedoraConfigurada(), versao};
        });
    });
    i.bindLazySingleton<IRegistroPAFNFCeService>([](Injector& inj) {
        std::weak_ptr<IEstadoAplicacao> app = inj.get<IEstadoAplicacao>();
        std::weak_ptr<INfeConfigAtual> nfe = inj.get<INfeConfigAtual>();
        std::weak_ptr<IEmpresaAtual> empresa = inj.get<IEmpresaAtual>();
        // These sources are read at call time, so a certificate or company changed after the
        // service was created is still picked up. Their weak pointers keep the long-lived service
        // from owning the state objects, and each function covers the case where its object has
        // gone.
        RegistroPAFNFCeService::Fontes f;
        // The explicit return type is needed because the two branches differ: one gives a
        // certificate value, the other nullopt.
        f.certificado = [nfe]() -> std::optional<Certificate> {
            auto a = nfe.lock();
            return a ? a->certificadoDigital() : std::nullopt;
        };
        f.cpfCnpjEmpresa = [empresa] {
            auto a = empresa.lock();
            // No company object, no company data loaded and a company without a document all give
            // an empty string, so the service cannot tell these cases apart.
            if (!a || !a->dadosEmpresa.peek()) return QString();
            return a->dadosEmpresa.peek()->cpfCnpj.value_or(QString());
        };
        f.agora = [app] {
            auto a = app.lock();
            // The application's own clock wins when it is set; otherwise the system time is used,
            // so calling an empty function is avoided.
            return a && a->agora ? a->agora() : QDateTime::currentDateTime();
        };
        f.xmlns = [] { return ServiceUrls::pafNfceNamespace(); };
        return std::make_shared<RegistroPAFNFCeService>(inj.get<IRegistrosPAFNFCeRepository>(), std::move(f));
    });
    i.bindLazySingleton<IUsoMenuFiscal>([] { return std::make_shared<UsoMenuFiscal>(); });
    // Each request builds a new controller, so period, product and stock choices do not carry over
    // between instances, while the service and usage sender behind them are shared.
    i.bindFactory<RegistroPAFNFCeController>([](Injector& inj) {
        return std::make_shared<RegistroPAFNFCeController>(inj.get<IRegistroPAFNFCeService>(), inj.get<IUsoMenuFiscal>());
    });
    i.bindFactory<MesasAbertasPAFNFCeController>([](Injector& inj) {
        return std::make_shared<MesasAbertasPAFNFCeController>(inj.get<IRegistroPAFNFCeService>(), inj.get<IComprovanteService>(),
                                                               inj.get<IConfigComprovantesService>(), inj.get<IUsoMenuFiscal>());
    });
    i.bindFactory<VendasIdentificadasPeloCpfCnpjPAFNFCeController>([](Injector& inj) {
        return std::make_shared<VendasIdentificadasPeloCpfCnpjPAFNFCeController>(inj.get<IRegistroPAFNFCeService>(),
                                                                                 inj.get<IUsoMenuFiscal>());
    });
    i.bindFactory<IdentificacaoPAFNFCeController>([](Injector& inj) {
        return std::make_shared<IdentificacaoPAFNFCeController>(inj.get<IRegistroPAFNFCeService>(), inj.get<IUsoMenuFiscal>());
    });
    i.bindFactory<TransferenciaEntreMesasPAFNFCeController>([](Injector& inj) {
        return std::make_shared<TransferenciaEntreMesasPAFNFCeController>(
            inj.get<IRegistroPAFNFCeService>(), inj.get<IComprovanteService>(), inj.get<IConfigComprovantesService>(),
            inj.get<IUsoMenuFiscal>());
    });
}

std::vector<ModuleRoute> PAFModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        // The functions below copy this raw pointer, not the route arguments, so the injector must
        // outlive every later call the page makes to them.
        Injector* inj = a.injector;
        MenuFiscalPage::Controladores c;
        // Handing over functions instead of controllers delays each construction until the page
        // asks for it, and every call makes a fresh controller through its factory binding.
        c.identificacao = [inj] { return inj->get<IdentificacaoPAFNFCeController>(); };
        c.registro = [inj] { return inj->get<RegistroPAFNFCeController>(); };
        c.vendasIdentificadas = [inj] { return inj->get<VendasIdentificadasPeloCpfCnpjPAFNFCeController>(); };
        c.mesasAbertas = [inj] { return inj->get<MesasAbertasPAFNFCeController>(); };
        c.transferenciaEntreMesas = [inj] { return inj->get<TransferenciaEntreMesasPAFNFCeController>(); };
        // The page is created without a parent, so whoever receives the pointer from this builder
        // has to take charge of its lifetime.
        return new MenuFiscalPage(std::move(c));
    })};
}
