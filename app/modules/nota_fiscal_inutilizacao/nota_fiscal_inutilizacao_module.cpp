/*
 * Wires the screens for voiding numbers to their services. binds() registers the service and the
 * list controller as lazy singletons, and routes() builds the pages from them. The list controller
 * is shared on purpose: the form receives the same object that the list page shows, so a saved
 * void reaches the open list. The form and the number search get a fresh controller on each visit.
 */
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_module.h"

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_busca_controller.h"
#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_cadastro_controller.h"
#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_numeracoes_nao_utilizadas_controller.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"
#include "modules/nota_fiscal_inutilizacao/pages/nota_fiscal_inutilizacao_busca_page.h"
#include "modules/nota_fiscal_inutilizacao/pages/nota_fiscal_inutilizacao_cadastro_page.h"
#include "modules/nota_fiscal_inutilizacao/pages/nota_fiscal_inutilizacao_numeracoes_nao_utilizadas_page.h"
#include "shared/module/router.h"

namespace {

// Both parameters are taken by value because the coroutine keeps using them after the caller's own
// copies may be gone.
QCoro::Task<void> abrirRotaInutilizacao(std::weak_ptr<Router> router, QString rota)
{
    auto r = router.lock();
    // The router may be gone by the time the user taps; then nothing opens and no error is raised.
    // Otherwise `r` keeps it alive until the page completes.
    if (!r) co_return;
    const QVariantMap semArgumentos;
    QCoro::Task<QVariant> aberta = r->push(rota, semArgumentos);
    // The page's result is dropped: a new void comes back through the list controller's
    // notification instead.
    co_await std::move(aberta);
}

}  // namespace

void NotaFiscalInutilizacaoModule::binds(Injector& injector)
{
    // A host that brings its own service (the screen tests) keeps it.
    if (!injector.isBound<INotaFiscalInutilizacaoService>())
        injector.bindLazySingleton<INotaFiscalInutilizacaoService>([](Injector& inj) {
        // Only the three services are taken from the injector; the service's constructor supplies
        // the repositories, the connectivity check and the certificate opener.
        NotaFiscalInutilizacaoService::Dependencias d;
        d.dadosEmpresa = inj.get<IDadosEmpresaService>();
        d.configs = inj.get<INfeConfigService>();
        d.webServices = inj.get<INFeWebServiceConfigurationService>();
        return std::make_shared<NotaFiscalInutilizacaoService>(d);
    });
    injector.bindLazySingleton<NotaFiscalInutilizacaoBuscaController>([](Injector& inj) {
        // Held weakly, since the list controller is a singleton and its callback would otherwise
        // keep the router alive for as long as the controller lives.
        std::weak_ptr<Router> router = inj.get<Router>();
        return std::make_shared<NotaFiscalInutilizacaoBuscaController>(inj.get<INotaFiscalInutilizacaoService>(),
                                                                       [router] { return abrirRotaInutilizacao(router, QStringLiteral("./adicionar")); });
    });
}

// Routes of the list, the form and the search of unused numbers. Their builders run when a page is
// opened and take what they need from the injector passed in.
std::vector<ModuleRoute> NotaFiscalInutilizacaoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"),
                               [](const RouteArgs& a) {
                                   return nota_fiscal_inutilizacao_pages::lista(a.injector->get<NotaFiscalInutilizacaoBuscaController>());
                               }),
            // A new form each time: the controller holds the void being typed.
            ModuleRoute::child(QStringLiteral("/adicionar"),
                               [](const RouteArgs& a) -> QWidget* {
                                   // The second argument is the shared list controller, in its
                                   // role of data-changed listener; a separate instance here would
                                   // leave the visible list without the new void.
                                   auto c = std::make_shared<NotaFiscalInutilizacaoCadastroController>(
                                       a.injector->get<INotaFiscalInutilizacaoService>(),
                                       a.injector->get<NotaFiscalInutilizacaoBuscaController>(), a.injector->get<INfeConfigService>());
                                   return new NotaFiscalInutilizacaoCadastroPage(c);
                               }),
            ModuleRoute::child(QStringLiteral("/nota_fiscal_inutilizacao_numeracao_nao_utilizada"), [](const RouteArgs& a) -> QWidget* {
                // The new controller starts with no model, series or numbers, so nothing of an
                // earlier search is carried over.
                return new NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage(
                    std::make_shared<NotaFiscalInutilizacaoNumeracoesNaoUtilizadasController>(a.injector->get<INotaFiscalInutilizacaoService>()));
            })};
}
