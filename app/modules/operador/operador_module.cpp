#include "modules/operador/operador_module.h"

#include "app_controller.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/login/login_controller.h"
#include "modules/operador/login/login_page.h"
#include "modules/operador/services/operador_service.h"

void OperadorModule::binds(Injector&) {}

std::vector<ModuleRoute> OperadorModule::routes() const
{
    return {ModuleRoute::nested(QStringLiteral("/login"), [] { return std::make_shared<LoginModule>(); })};
}

void LoginModule::binds(Injector& injector)
{
    injector.bindLazySingleton<LoginService>([] { return std::make_shared<LoginService>(); });
}

std::vector<ModuleRoute> LoginModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        Injector& i = *a.injector;
        // One controller per opening: nothing typed survives the page.
        auto controller = std::make_shared<LoginController>(i.get<LoginService>(), i.get<IOperadorService>(),
                                                            i.get<IAppConfigService>(), i.get<AppController>().get());
        return new LoginPage(controller, a.data.value(QStringLiteral("ir_para_relatorios")).toBool());
    })};
}
