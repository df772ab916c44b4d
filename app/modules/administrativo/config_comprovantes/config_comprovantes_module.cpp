/*
 * Wires the receipt settings screen: one lazily built controller, and one child route whose page
 * gets that controller from the injector. The controller receives its service and a callback that
 * closes the screen.
 */
#include "modules/administrativo/config_comprovantes/config_comprovantes_module.h"

#include "modules/administrativo/config_comprovantes/controllers/config_comprovantes_controller.h"
#include "modules/administrativo/config_comprovantes/pages/config_comprovantes_page.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "shared/module/router.h"

void ConfigComprovantesModule::binds(Injector& injector)
{
    injector.bindLazySingleton<ConfigComprovantesController>([](Injector& i) {
        // A service that is already bound wins; the default one is built only when none is.
        std::shared_ptr<IConfigComprovantesService> service =
            i.isBound<IConfigComprovantesService>() ? i.get<IConfigComprovantesService>() : std::make_shared<ConfigComprovantesService>();
        std::function<void()> fechar;
        if (i.isBound<Router>()) {
            // Held weakly so that the singleton's callback does not keep the router alive; once
            // the router is gone, closing does nothing.
            std::weak_ptr<Router> router = i.get<Router>();
            fechar = [router] {
                if (auto r = router.lock()) r->pop();
            };
        }
        return std::make_shared<ConfigComprovantesController>(std::move(service), std::move(fechar));
    });
}

std::vector<ModuleRoute> ConfigComprovantesModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new ConfigComprovantesPage(a.injector->get<ConfigComprovantesController>());
    })};
}
