/*
 * Wires the label scale page: it registers the repository and service through the shared bindings,
 * adds a factory for the controller, and offers one route that resolves a controller when it
 * builds the page.
 */
#include "modules/administrativo/config_balanca_etiquetadora/config_balanca_etiquetadora_module.h"

#include "modules/administrativo/config_balanca_etiquetadora/config_balanca_etiquetadora_bindings.h"
#include "modules/administrativo/config_balanca_etiquetadora/controllers/config_balanca_etiquetadora_controller.h"
#include "modules/administrativo/config_balanca_etiquetadora/pages/config_balanca_etiquetadora_page.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

void ConfigBalancaEtiquetadoraModule::binds(Injector& injector)
{
    ConfigBalancaEtiquetadoraBindings::ligar(injector);
    // Each opening of the page starts from its own controller.
    injector.bindFactory<ConfigBalancaEtiquetadoraController>([](Injector& i) {
        ConfigBalancaEtiquetadoraController::Dependencias d;
        d.service = i.get<IConfigBalancaEtiquetadoraService>();
        // Without a router, fechar stays empty and save() skips it, leaving the page open.
        if (i.isBound<Router>()) {
            // The weak pointer keeps the controller's callback from holding the router alive; once
            // the router is gone, closing does nothing.
            std::weak_ptr<Router> router = i.get<Router>();
            d.fechar = [router] {
                if (auto r = router.lock()) r->pop();
            };
        }
        return std::make_shared<ConfigBalancaEtiquetadoraController>(std::move(d));
    });
}

std::vector<ModuleRoute> ConfigBalancaEtiquetadoraModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new ConfigBalancaEtiquetadoraPage(a.injector->get<ConfigBalancaEtiquetadoraController>());
    })};
}
