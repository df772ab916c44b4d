#include "modules/operador/operador_module.h"

#include "app_controller.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/login/login_controller.h"
#include "modules/operador/login/login_page.h"
#include "modules/operador/permissoes/permissoes_controller.h"
#include "modules/operador/permissoes/permissoes_page.h"
#include "modules/operador/services/operador_service.h"
#include "modules/operador/services/permissoes_service.h"
#include "shared/module/router.h"

void OperadorModule::binds(Injector&) {}

std::vector<ModuleRoute> OperadorModule::routes() const
{
    return {ModuleRoute::nested(QStringLiteral("/login"), [] { return std::make_shared<LoginModule>(); }),
            ModuleRoute::nested(QStringLiteral("/permissoes"), [] { return std::make_shared<PermissoesModule>(); })};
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
        std::weak_ptr<Router> router;
        if (i.isBound<Router>()) router = i.get<Router>();
        return new LoginPage(controller, router, a.data.value(QStringLiteral("ir_para_relatorios")).toBool());
    })};
}

void PermissoesModule::binds(Injector& injector)
{
    // One controller per opening; the service is the root's, which the global state reads too.
    injector.bindFactory<PermissoesController>([](Injector& i) {
        return std::make_shared<PermissoesController>(i.get<IPermissoesService>(), i.get<AppController>().get());
    });
}

std::vector<ModuleRoute> PermissoesModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new PermissoesPage(a.injector->get<PermissoesController>());
    })};
}
