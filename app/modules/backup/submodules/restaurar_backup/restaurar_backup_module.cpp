/*
 * Wires up the restore screen: the injector gets one shared service, one download helper and one
 * controller, and the route builds a page around that controller. The service is given this
 * machine's serial as a callback, so the serial is read when the restore asks for it and not at
 * binding time.
 */
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_module.h"

#include "modules/backup/submodules/restaurar_backup/restaurar_backup_controller.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_page.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_service.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/plugins/plugin_manager.h"
#include "shared/module/router.h"
#include "shared/services/import_file_download_service.h"

void RestaurarBackupModule::binds(Injector& injector)
{
    injector.bindLazySingleton<RestaurarBackupService>([] {
        // The global state's centralised-base refresh joins when the centralised base does.
        return std::make_shared<RestaurarBackupService>(
            RestaurarBackupService::Dependencies{[] { return plugin().deviceInfo.serial(); }, {}});
    });
    injector.bindLazySingleton<ImportFileDownloadService>([] { return std::make_shared<ImportFileDownloadService>(); });
    injector.bindLazySingleton<RestaurarBackupController>([](Injector& i) {
        auto service = i.get<RestaurarBackupService>();
        auto download = i.get<ImportFileDownloadService>();
        // The controller holds references: keep what it uses alive with it.
        auto* controller = new RestaurarBackupController(*service, *download);
        // The deleter captures copies of both shared pointers, so they are released only after the
        // controller has been deleted.
        return std::shared_ptr<RestaurarBackupController>(controller, [service, download](RestaurarBackupController* c) { delete c; });
    });
}

std::vector<ModuleRoute> RestaurarBackupModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        std::weak_ptr<Router> router;
        // With no router bound the weak pointer stays empty, and the page then passes no edit
        // action to the success dialog.
        if (a.injector->isBound<Router>()) router = a.injector->get<Router>();
        return new RestaurarBackupPage(a.injector->get<RestaurarBackupController>(), router);
    })};
}
