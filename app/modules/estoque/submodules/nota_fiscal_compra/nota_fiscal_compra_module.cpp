/*
 * Wires the purchase invoice area into the injector and the router. The export module binds the
 * repository and the invoice service for its importers, and the feature module imports it, then
 * adds the list controller and the routes on top. Sources that may be unbound are tested with
 * isBound and replaced by a default service or left unset, so the wiring works with and without
 * the global state. The global state is captured as weak pointers and read at call time, so the
 * bound singletons neither keep it alive nor hold outdated settings.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/nota_fiscal_compra_module.h"

#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/controllers/nota_fiscal_compra_controller.h"
#include "modules/estoque/submodules/nota_fiscal_compra/pages/nota_fiscal_compra_page.h"

#include "modules/estoque/submodules/entrada/entrada_export_module.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_sinc_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "certano/src/certificate.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/dfe_config/services/dfe_config_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"

namespace {

// The DF-e query reads the company, the NF-e settings and the certificate the global state holds.
NotaFiscalCompraDfeFontes fontesDfe(Injector& i)
{
    NotaFiscalCompraDfeFontes f;
    // Weak because the lambdas below live as long as the invoice service: a shared pointer would
    // keep the global state alive with it. When the state is unbound the pointer stays empty and
    // both lambdas give nothing.
    std::weak_ptr<INfeConfigAtual> app;
    if (i.isBound<INfeConfigAtual>()) app = i.get<INfeConfigAtual>();
    // The company service, not the store: the query runs off the UI thread.
    if (i.isBound<IDadosEmpresaService>())
        f.dadosEmpresa = [empresa = i.get<IDadosEmpresaService>()] { return empresa->getFirst(); };
    f.nfeConfig = [app]() -> std::optional<NfeConfigDto> {
        auto c = app.lock();
        return c ? c->nfeConfigDto() : std::nullopt;
    };
    // The certificate is loaded on first need: when the state holds none, it is asked to build one
    // and then read again. The second read can still be empty, so callers must handle a missing
    // certificate.
    f.certificado = [app]() -> std::optional<Certificate> {
        auto c = app.lock();
        if (!c) return std::nullopt;
        if (!c->certificadoDigital()) c->atualizarInstanciaCertificadoDigital();
        return c->certificadoDigital();
    };
    if (i.isBound<INFeWebServiceConfigurationService>()) f.webServices = i.get<INFeWebServiceConfigurationService>();
    // Unlike the web services, which stay unset when unbound, the DF-e settings get a default
    // service, so this field is filled in both cases.
    f.dfeConfig = i.isBound<IDfeConfigService>() ? i.get<IDfeConfigService>() : std::make_shared<DfeConfigService>();
    return f;
}

}  // namespace

std::vector<std::shared_ptr<Module>> NotaFiscalCompraModule::imports() const
{
    return {std::make_shared<NotaFiscalCompraExportModule>()};
}

void NotaFiscalCompraModule::binds(Injector& injector)
{
    injector.bindLazySingleton<NotaFiscalCompraController>([](Injector& i) {
        NotaFiscalCompraController::Fontes f;
        f.service = i.get<INotaFiscalCompraService>();
        f.dfeConfig = i.isBound<IDfeConfigService>() ? i.get<IDfeConfigService>() : std::make_shared<DfeConfigService>();
        f.nfeConfig = i.isBound<INfeConfigService>() ? i.get<INfeConfigService>() : std::make_shared<NfeConfigService>();
        f.certificados = i.isBound<ICertificadoDigitalApiService>() ? i.get<ICertificadoDigitalApiService>()
                                                                     : std::make_shared<CertificadoDigitalApiService>();
        std::weak_ptr<IEmpresaAtual> empresa;
        std::weak_ptr<INfeConfigAtual> app;
        if (i.isBound<INfeConfigAtual>()) {
            empresa = i.get<IEmpresaAtual>();
            app = i.get<INfeConfigAtual>();
        }
        std::shared_ptr<IDadosEmpresaService> empresas = i.isBound<IDadosEmpresaService>() ? i.get<IDadosEmpresaService>() : nullptr;
        // The company the global state holds; read from its service when the state has none.
        f.dadosEmpresa = [empresa, empresas]() -> std::optional<DadosEmpresaDto> {
            // The state can be alive without a company yet, so both are tested before the stored
            // service is asked. Without state and service the result is empty.
            if (auto c = empresa.lock(); c && c->dadosEmpresa.peek()) return c->dadosEmpresa.peek();
            return empresas ? empresas->getFirst() : std::nullopt;
        };
        // After the global state is gone this does nothing, so the controller may call it at any
        // time.
        f.recarregarCertificado = [app] {
            if (auto c = app.lock()) c->atualizarInstanciaCertificadoDigital();
        };
        return std::make_shared<NotaFiscalCompraController>(std::move(f));
    });
}

namespace {
std::function<std::shared_ptr<Module>()>& moduloEntrada()
{
    // A function-local static is built on the first call, so a factory installed during program
    // start-up finds it ready whatever the order in which source files are initialised.
    static std::function<std::shared_ptr<Module>()> fabrica;
    return fabrica;
}
}  // namespace

// Replaces the factory installed before. It has to run before routes() is called, since that call
// reads the factory once and a list already returned does not change.
void NotaFiscalCompraModule::setModuloEntrada(std::function<std::shared_ptr<Module>()> fabrica) { moduloEntrada() = std::move(fabrica); }

std::vector<ModuleRoute> NotaFiscalCompraModule::routes() const
{
    std::vector<ModuleRoute> rotas{ModuleRoute::child(
        QStringLiteral("/"), [](const RouteArgs& a) { return new NotaFiscalCompraPage(a.injector->get<NotaFiscalCompraController>()); })};
    // An empty std::function tests false, so without an installed factory the "/entrada" route is
    // left out and only the list page remains.
    if (const auto& entrada = moduloEntrada()) rotas.push_back(ModuleRoute::nested(QStringLiteral("/entrada"), entrada));
    return rotas;
}

std::vector<std::shared_ptr<Module>> NotaFiscalCompraExportModule::imports() const
{
    return {std::make_shared<EntradaExportModule>()};
}

void NotaFiscalCompraExportModule::exportedBinds(Injector& injector)
{
    injector.bindLazySingleton<INotaFiscalCompraRepositoryLocal>([] { return std::make_shared<NotaFiscalCompraRepositoryLocal>(); });
    injector.bindLazySingleton<INotaFiscalCompraService>([](Injector& i) {
        // The fallback instance belongs to this service alone, while a bound repository is shared
        // with the injector's other users.
        std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes = i.isBound<IProdAjusteEstoqueRepositoryLocal>()
                                                                         ? i.get<IProdAjusteEstoqueRepositoryLocal>()
                                                                         : std::make_shared<ProdAjusteEstoqueRepositoryLocal>();
        return std::make_shared<NotaFiscalCompraService>(i.get<INotaFiscalCompraRepositoryLocal>(), i.get<INotaFiscalCompraSincService>(),
                                                         i.get<IEntradaRepositoryLocal>(), std::move(ajustes), fontesDfe(i));
    });
}
