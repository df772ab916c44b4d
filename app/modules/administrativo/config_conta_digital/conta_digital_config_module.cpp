/*
 * Wires the controller to the injector and opens the page on the module's root route. The factory
 * collects the two services and builds callbacks for the company data and the application name,
 * both with fallbacks. The route then asks the injector for a controller, loads it with the stores
 * passed as route arguments and only then builds the page, whose constructor already reads them.
 */
#include "modules/administrativo/config_conta_digital/conta_digital_config_module.h"

#include "modules/administrativo/config_conta_digital/conta_digital_config_controller.h"
#include "modules/administrativo/config_conta_digital/conta_digital_config_page.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/pix_config/pix_config_module.h"
#include "modules/administrativo/pix_config/services/pix_config_service.h"
#include "modules/app_config/estado_aplicacao.h"
#include "shared/module/injector.h"

void ContaDigitalConfigModule::binds(Injector& injector)
{
    bindPixContaDigitalServicos(injector);
    injector.bindFactory<ContaDigitalConfigController>([](Injector& i) {
        ContaDigitalConfigController::Dependencias d;
        d.contaDigital = i.get<IContaDigitalConfigService>();
        d.pix = i.get<PixConfigService>();
        // Held weakly, so the callback does not keep the shared state alive. An unbound or already
        // released object makes lock() return null, which leads to the fallback below.
        std::weak_ptr<IEmpresaAtual> empresa = i.isBound<IEmpresaAtual>() ? i.get<IEmpresaAtual>() : nullptr;
        d.dadosEmpresa = [empresa]() -> std::optional<DadosEmpresaDto> {
            if (auto e = empresa.lock())
                if (auto dto = e->dadosEmpresa.peek()) return dto;
            // Reached when there is no shared state or it holds no company yet; the local database
            // then answers, possibly with no row at all.
            return DadosEmpresaRepositoryLocal().getFirst();
        };
        std::weak_ptr<IEstadoAplicacao> app = i.isBound<IEstadoAplicacao>() ? i.get<IEstadoAplicacao>() : nullptr;
        d.appName = [app] {
            auto a = app.lock();
            const QString nome = a ? a->customizacaoApp.peek().appName : QString();
            // An empty name is treated like a missing application state.
            return nome.isEmpty() ? QStringLiteral("Tarmelo") : nome;
        };
        return std::make_shared<ContaDigitalConfigController>(std::move(d));
    });
}

std::vector<ModuleRoute> ContaDigitalConfigModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        auto c = a.injector->get<ContaDigitalConfigController>();
        // A missing or differently typed argument converts to a null pointer, for which load()
        // keeps the controller's default store.
        c->load(a.data.value(QStringLiteral("contaDigital")).value<std::shared_ptr<ContaDigitalConfigStore>>(),
                a.data.value(QStringLiteral("pixConfig")).value<std::shared_ptr<PixConfigStore>>());
        return new ContaDigitalConfigPage(c);
    })};
}
