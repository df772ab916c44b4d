/*
 * Wires the commissions report into the injector and gives it one route. The service is bound
 * under its interface, and the controller's factory asks the injector for that interface. The
 * route's page therefore receives a controller whose service and data providers are already set.
 */
#include "modules/relatorios/submodules/comissoes/comissoes_rel_module.h"

#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/submodules/comissoes/comissoes_rel_controller.h"
#include "modules/relatorios/submodules/comissoes/comissoes_rel_page.h"
#include "shared/module/injector.h"

void ComissoesRelModule::binds(Injector& i)
{
    i.bindFactory<IComissoesRelService>([](Injector&) -> std::shared_ptr<IComissoesRelService> { return std::make_shared<ComissoesRelService>(); });
    i.bindFactory<ComissoesRelController>([](Injector& inj) {
        // report and emSegundoPlano keep their defaults; only the two data providers are filled.
        ComissoesRelController::Ambiente a;
        a.dadosEmpresa = RelatorioAmbiente::dadosEmpresa(inj);
        a.configComprovantes = RelatorioAmbiente::configComprovantes(inj);
        return std::make_shared<ComissoesRelController>(inj.get<IComissoesRelService>(), std::move(a));
    });
}

std::vector<ModuleRoute> ComissoesRelModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        return new ComissoesRelPage(a.injector->get<ComissoesRelController>());
    })};
}
