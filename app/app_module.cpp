#include "app_module.h"

#include "app_controller.h"
#include "modules/app_config/app_config_service.h"
#include "modules/primeiros_passos/inicializacao_page.h"

namespace {

// One registration function per subsystem, in the root module's order; a subsystem registers
// its bindings here when it joins the build.
void bindsAplicacao(Injector& i)
{
    i.bindLazySingleton<IAppConfigRepository>([] { return std::make_shared<AppConfigRepositoryLocal>(); });
    i.bindLazySingleton<IAppConfigDefaultUfRepositoryLocal>([] { return std::make_shared<AppConfigDefaultUfRepositoryLocal>(); });
    i.bindLazySingleton<IAppConfigService>([](Injector& inj) {
        return std::make_shared<AppConfigService>(inj.get<IAppConfigRepository>(), inj.get<IAppConfigDefaultUfRepositoryLocal>());
    });
    i.bindSingleton<AppController>([](Injector& inj) { return std::make_shared<AppController>(inj.get<IAppConfigService>()); });
}

}  // namespace

void AppModule::binds(Injector& injector)
{
    bindsAplicacao(injector);
}

std::vector<ModuleRoute> AppModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) { return new InicializacaoPage(); })};
}
