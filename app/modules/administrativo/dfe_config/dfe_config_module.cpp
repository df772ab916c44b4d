/*
 * Registers the DF-e repository and service as lazy singletons, each built when first requested.
 */
#include "modules/administrativo/dfe_config/dfe_config_module.h"

#include "modules/administrativo/dfe_config/services/dfe_config_service.h"

void DfeConfigModule::binds(Injector& injector)
{
    injector.bindLazySingleton<IDfeConfigRepositoryLocal>([] { return std::make_shared<DfeConfigRepositoryLocal>(); });
    injector.bindLazySingleton<IDfeConfigService>([](Injector& i) {
        std::shared_ptr<IDfeConfigSincService> sinc;
        // The synchronisation service is optional: unbound, it stays null and DfeConfigService
        // throws once a call needs it.
        if (i.isBound<IDfeConfigSincService>()) sinc = i.get<IDfeConfigSincService>();
        return std::make_shared<DfeConfigService>(i.get<IDfeConfigRepositoryLocal>(), sinc);
    });
}
