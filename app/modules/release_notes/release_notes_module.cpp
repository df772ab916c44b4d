/*
 * Registers the history store as a lazy singleton and opens the history page at the module's root
 * route, giving it that store from the injector.
 */
#include "modules/release_notes/release_notes_module.h"

#include "modules/release_notes/release_notes_controller.h"
#include "modules/release_notes/release_notes_page.h"

void ReleaseNotesModule::binds(Injector& injector)
{
    injector.bindLazySingleton<ReleaseNotesController>([] { return std::make_shared<ReleaseNotesController>(); });
}

std::vector<ModuleRoute> ReleaseNotesModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new ReleaseNotesPage(a.injector->get<ReleaseNotesController>());
    })};
}
