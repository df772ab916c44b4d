/*
 * Registers the repository, service and controller of the scale settings and opens their page at
 * the module's root path. The service is built on the repository and the controller on the
 * service. Construction is lazy, so it waits until the page's route asks for the controller.
 */
#include "modules/administrativo/balanca_checkout_config/balanca_checkout_config_module.h"

#include "modules/administrativo/balanca_checkout_config/controllers/balanca_checkout_config_controller.h"
#include "modules/administrativo/balanca_checkout_config/pages/balanca_checkout_config_page.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"
#include "shared/plugins/plugin_manager.h"

void BalancaCheckoutConfigModule::binds(Injector& injector)
{
    injector.bindLazySingleton<IBalancaCheckoutConfigRepositoryLocal>(
        [] { return std::make_shared<BalancaCheckoutConfigRepositoryLocal>(); });
    injector.bindLazySingleton<IBalancaCheckoutConfigService>(
        [](Injector& i) { return std::make_shared<BalancaCheckoutConfigService>(i.get<IBalancaCheckoutConfigRepositoryLocal>()); });
    injector.bindLazySingleton<BalancaCheckoutConfigController>([](Injector& i) {
        BalancaCheckoutConfigController::Dependencias d;
        d.service = i.get<IBalancaCheckoutConfigService>();
        d.serial = &plugin().serial;
        if (i.isBound<Router>()) {
            // Held weakly, so the callback does not keep the router alive; once it is gone,
            // closing does nothing. With no router bound, fechar stays empty and the controller
            // skips it.
            std::weak_ptr<Router> router = i.get<Router>();
            d.fechar = [router] {
                if (auto r = router.lock()) r->pop();
            };
        }
        return std::make_shared<BalancaCheckoutConfigController>(std::move(d));
    });
}

std::vector<ModuleRoute> BalancaCheckoutConfigModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new BalancaCheckoutConfigPage(a.injector->get<BalancaCheckoutConfigController>());
    })};
}
