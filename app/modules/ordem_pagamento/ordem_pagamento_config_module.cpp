#include "modules/ordem_pagamento/ordem_pagamento_config_module.h"

#include "modules/ordem_pagamento/controllers/ordem_pagamento_config_controller.h"
#include "modules/ordem_pagamento/pages/ordem_pagamento_config_page.h"
#include "modules/ordem_pagamento/services/ordem_pagamento_config_services.h"
#include "modules/pagamento_integrado/components/pagamento_integrado_dialogs.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

void OrdemPagamentoConfigModule::binds(Injector& injector)
{
    injector.bindLazySingleton<IOrdemPagamentoConfigRepositoryLocal>(
        [] { return std::static_pointer_cast<IOrdemPagamentoConfigRepositoryLocal>(std::make_shared<OrdemPagamentoConfigRepositoryLocal>()); });
    injector.bindLazySingleton<IOrdemPagamentoConfigPosRepository>(
        [] { return std::static_pointer_cast<IOrdemPagamentoConfigPosRepository>(std::make_shared<OrdemPagamentoConfigPosRepository>()); });
    injector.bindLazySingleton<IOrdemPagamentoConfigService>([](Injector& i) {
        return std::static_pointer_cast<IOrdemPagamentoConfigService>(
            std::make_shared<OrdemPagamentoConfigService>(i.get<IOrdemPagamentoConfigRepositoryLocal>()));
    });
    injector.bindLazySingleton<IOrdemPagamentoConfigPosService>([](Injector& i) {
        // The synchronisation binds the cloud side when it exists.
        std::shared_ptr<IOrdemPagamentoConfigPosSincService> sinc;
        if (i.isBound<IOrdemPagamentoConfigPosSincService>()) sinc = i.get<IOrdemPagamentoConfigPosSincService>();
        return std::static_pointer_cast<IOrdemPagamentoConfigPosService>(
            std::make_shared<OrdemPagamentoConfigPosService>(i.get<IOrdemPagamentoConfigPosRepository>(), sinc));
    });
    injector.bindLazySingleton<OrdemPagamentoConfigController>([](Injector& i) {
        OrdemPagamentoConfigController::Dependencias d;
        d.config = i.get<IOrdemPagamentoConfigService>();
        d.pos = i.get<IOrdemPagamentoConfigPosService>();
        d.nomear = [](QWidget* contexto, OrdemPagamentoConfigController::Dispositivos pareados,
                      std::shared_ptr<IDispositivoPOSVinculado> novo) {
            return NomearAplicativoConectadoDialog::show(contexto, std::move(pareados), std::move(novo));
        };
        return std::make_shared<OrdemPagamentoConfigController>(std::move(d));
    });
}

std::vector<ModuleRoute> OrdemPagamentoConfigModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new OrdemPagamentoConfigPage(a.injector->get<OrdemPagamentoConfigController>());
    })};
}
