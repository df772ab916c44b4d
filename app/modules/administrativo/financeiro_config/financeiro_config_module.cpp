/*
 * Wires the settings page together: the repository feeds the service, the service feeds the
 * controller, and the single route builds the page around a controller taken from the injector.
 */
#include "modules/administrativo/financeiro_config/financeiro_config_module.h"

#include "modules/administrativo/financeiro_config/financeiro_config_controller.h"
#include "modules/administrativo/financeiro_config/financeiro_config_page.h"

void FinanceiroConfigModule::binds(Injector& injector)
{
    injector.bindLazySingleton<IFinanceiroConfigRepositoryLocal>([] { return std::make_shared<FinanceiroConfigRepositoryLocal>(); });
    // The synchronisation binds its service when it runs; without one an active base refuses.
    injector.bindLazySingleton<FinanceiroConfigService>([](Injector& i) {
        std::shared_ptr<IFinanceiroConfigSincService> sinc;
        // Tested first because the binding is optional. With sinc left null, the service still
        // works locally and throws on a centralised post or put.
        if (i.isBound<IFinanceiroConfigSincService>()) sinc = i.get<IFinanceiroConfigSincService>();
        return std::make_shared<FinanceiroConfigService>(i.get<IFinanceiroConfigRepositoryLocal>(), sinc);
    });
    // Resolves to the same instance as the concrete type, so both bindings share one service.
    injector.bindLazySingleton<IFinanceiroConfigService>([](Injector& i) { return i.get<FinanceiroConfigService>(); });
    // A factory, so each page opened gets its own controller and edited record.
    injector.bindFactory<FinanceiroConfigController>(
        [](Injector& i) { return std::make_shared<FinanceiroConfigController>(i.get<FinanceiroConfigService>()); });
}

std::vector<ModuleRoute> FinanceiroConfigModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new FinanceiroConfigPage(a.injector->get<FinanceiroConfigController>());
    })};
}
