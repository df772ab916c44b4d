/*
 * Declares the one route of the device picker, whose page lists what DispositivoController fetches
 * and marks this terminal's own device in the row title.
 */
#include "modules/relatorios/pages/dispositivos/dispositivo_module.h"

#include "modules/relatorios/pages/dispositivos/dispositivo_controller.h"
#include "shared/module/injector.h"
#include "shared/repositories/base_centralizada_context.h"

std::vector<ModuleRoute> DispositivoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/buscar"), [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        // The service is optional: unbound, the controller gets null and lists nothing.
        auto controller = std::make_shared<DispositivoController>(i.isBound<IDispositivoClienteService>() ? i.get<IDispositivoClienteService>()
                                                                                                         : nullptr);
        // This terminal's device, read once when the page opens.
        const std::optional<QString> meu = BaseCentralizadaContext::idDispositivo();
        DefaultListOptions o;
        o.visibilityFloatActionButton = false;
        auto* page = new DefaultList<DispositivoClienteDto>(
            controller,
            [meu](const DispositivoClienteDto& d) {
                // The row carries d itself as its value. meu is captured by value because the
                // builder must not refer to locals that end when the page is returned.
                return DefaultListItem<DispositivoClienteDto>{{DispositivoController::titulo(d, meu), {}, {}}, d, {}};
            },
            true, QStringLiteral("Dispositivos"), o);
        page->setObjectName(QStringLiteral("dispositivoPage"));
        return page;
    })};
}
