/*
 * Wires up the outgoing tax settings screen: the repository and the service are lazy singletons,
 * and the one route, "/", builds a page around a controller taken from the route's own injector.
 */
#include "modules/administrativo/fiscal/submodules/configuracao_fiscal_saida/configuracao_fiscal_saida_module.h"

#include "modules/administrativo/fiscal/submodules/configuracao_fiscal_saida/configuracao_fiscal_saida_controller.h"
#include "modules/administrativo/fiscal/submodules/configuracao_fiscal_saida/configuracao_fiscal_saida_page.h"

void ConfiguracaoFiscalSaidaModule::binds(Injector& i)
{
    i.bindLazySingleton<IConfiguracaoFiscalRepositoryLocal>([] { return std::make_shared<ConfiguracaoFiscalRepositoryLocal>(); });
    // The synchronisation binds its service when it runs; without one an active base refuses the save.
    i.bindLazySingleton<IConfiguracaoFiscalService>([](Injector& inj) {
        // Stays null when nothing is bound. The check runs once, when the singleton is first
        // built, so a synchronisation bound later does not reach this service.
        std::shared_ptr<IConfiguracaoFiscalSincService> sinc;
        if (inj.isBound<IConfiguracaoFiscalSincService>()) sinc = inj.get<IConfiguracaoFiscalSincService>();
        return std::make_shared<ConfiguracaoFiscalService>(inj.get<IConfiguracaoFiscalRepositoryLocal>(), sinc);
    });
    // A factory, so two pages don't share form state, while the service beneath them is shared.
    i.bindFactory<ConfiguracaoFiscalSaidaController>(
        [](Injector& inj) { return std::make_shared<ConfiguracaoFiscalSaidaController>(inj.get<IConfiguracaoFiscalService>()); });
}

std::vector<ModuleRoute> ConfiguracaoFiscalSaidaModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        return new ConfiguracaoFiscalSaidaPage(a.injector->get<ConfiguracaoFiscalSaidaController>());
    })};
}
