/*
 * Wires the device settings screen: it binds the invoice service and the controller, and its
 * single route builds the page around a controller taken from the injector. The settings service
 * and the two global state interfaces are requested but not bound here, so the injector must be
 * able to resolve them by the time the route opens.
 */
#include "modules/administrativo/config_dispositivo/config_dispositivo_module.h"

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/administrativo/config_dispositivo/config_dispositivo_page.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"

void ConfigDispositivoModule::binds(Injector& injector)
{
    injector.bindLazySingleton<INotaFiscalService>([] { return std::make_shared<NotaFiscalService>(); });
    injector.bindFactory<ConfigDispositivoController>([](Injector& inj) {
        return std::make_shared<ConfigDispositivoController>(inj.get<IConfigDispositivoService>(), inj.get<INotaFiscalService>(),
                                                             ConfigDispositivoEstado(inj.get<IEmpresaAtual>(), inj.get<IEstadoAplicacao>()));
    });
}

std::vector<ModuleRoute> ConfigDispositivoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new ConfigDispositivoPage(a.injector->get<ConfigDispositivoController>());
    })};
}
