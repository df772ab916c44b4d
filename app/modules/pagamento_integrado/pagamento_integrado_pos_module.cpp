/*
 * Wires the paired-terminals screen: it registers the two services and the controller, and opens
 * the page on the module's root route. The controller receives its collaborators as plain
 * functions, so it needs neither the injector nor the dialog class.
 */
#include "modules/pagamento_integrado/pagamento_integrado_pos_module.h"

#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/pagamento_integrado/cliente_hub_atual.h"
#include "modules/pagamento_integrado/components/pagamento_integrado_dialogs.h"
#include "modules/pagamento_integrado/controllers/pagamento_integrado_pos_controller.h"
#include "modules/pagamento_integrado/pages/pagamento_integrado_pos_page.h"
#include "modules/pagamento_integrado/pagamento_hub_fabrica.h"
#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

void PagamentoIntegradoPOSModule::binds(Injector& injector)
{
    injector.bindLazySingleton<PagamentoIntegradoPOSService>([] { return std::make_shared<PagamentoIntegradoPOSService>(); });
    injector.bindLazySingleton<PagamentoIntegradoConfigService>([] { return std::make_shared<PagamentoIntegradoConfigService>(); });
    injector.bindLazySingleton<PagamentoIntegradoPOSController>([](Injector& i) {
        PagamentoIntegradoPOSController::Dependencias d;
        d.pos = i.get<PagamentoIntegradoPOSService>();
        d.config = i.get<PagamentoIntegradoConfigService>();
        // Uses d.config before `d` is moved into the controller, so the hubs and the controller
        // share one config service.
        const PagamentoHubFabrica fabrica = PagamentoHubFabrica::ligar(i, d.config);
        d.baseCentralizada = fabrica.dependencias.baseCentralizada;
        // Captures the struct by value: it outlives this factory call, and each pairing starts a
        // new hub from the same dependencies. Capturing `i` by reference instead could leave it
        // dangling.
        d.novoHub = [fabrica] { return PagamentoHub::novo(fabrica.dependencias); };
        d.nomear = [](QWidget* contexto, PagamentoIntegradoPOSController::Dispositivos pareados,
                      std::shared_ptr<IDispositivoPOSVinculado> novo) {
            return NomearAplicativoConectadoDialog::show(contexto, std::move(pareados), std::move(novo));
        };
        return std::make_shared<PagamentoIntegradoPOSController>(std::move(d));
    });
}

std::vector<ModuleRoute> PagamentoIntegradoPOSModule::routes() const
{
    // Each opening builds a new page around the controller obtained from the injector.
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new PagamentoIntegradoPOSPage(a.injector->get<PagamentoIntegradoPOSController>());
    })};
}
