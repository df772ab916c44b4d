#include "modules/administrativo/config_dispositivo/config_dispositivo_module.h"

#include "app_controller.h"
#include "modules/administrativo/config_dispositivo/config_dispositivo_page.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"

void ConfigDispositivoModule::binds(Injector& injector)
{
    injector.bindLazySingleton<INotaFiscalService>([] { return std::make_shared<NotaFiscalService>(); });
    injector.bindFactory<ConfigDispositivoController>([](Injector& inj) {
        return std::make_shared<ConfigDispositivoController>(inj.get<IConfigDispositivoService>(), inj.get<INotaFiscalService>(),
                                                             inj.get<AppController>());
    });
}

std::vector<ModuleRoute> ConfigDispositivoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new ConfigDispositivoPage(a.injector->get<ConfigDispositivoController>());
    })};
}
