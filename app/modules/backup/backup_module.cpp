/*
 * Makes one backup controller on first request and builds the page of route "/" around it.
 */
#include "modules/backup/backup_module.h"

#include "modules/backup/backup_controller.h"
#include "modules/backup/backup_page.h"
#include "shared/plugins/plugin_manager.h"

void BackupModule::binds(Injector& injector)
{
    // The controller keeps only a reference to the share plugin, which has to outlive it.
    injector.bindLazySingleton<BackupController>([] { return std::make_shared<BackupController>(plugin().share); });
}

std::vector<ModuleRoute> BackupModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new BackupPage(a.injector->get<BackupController>());
    })};
}
