/*
 * Registers the services and the controller of the closing screen and the route that shows it.
 * Everything is bound as a lazy singleton, so nothing is built until the page asks for its
 * controller, which then pulls in the service, the repository and the sale service behind it.
 */
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/finalizar_atendimentos_module.h"

#include "modules/operador/sessao_operador.h"
#include "modules/mesas_comandas/mesas_comandas_bindings.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/finalizar_atendimentos_controller.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/finalizar_atendimentos_page.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/repositories/finalizar_atendimentos_repository.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/services/finalizar_atendimentos_service.h"
#include "modules/pdv/pdv_module.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

void FinalizarAtendimentosModule::binds(Injector& i)
{
    // A sale service already bound is kept, so the closing shares it with the rest of the module;
    // one is created only when none exists.
    if (!i.isBound<IVendaService>())
        i.bindLazySingleton<IVendaService>([](Injector& inj) -> std::shared_ptr<IVendaService> { return PdvModule::criarVendaService(inj); });
    bindMesaComandaService(i);
    i.bindLazySingleton<IFinalizarAtendimentosRepository>([] { return std::make_shared<FinalizarAtendimentosRepository>(); });
    i.bindLazySingleton<IFinalizarAtendimentosService>([](Injector& inj) {
        return std::make_shared<FinalizarAtendimentosService>(inj.get<IFinalizarAtendimentosRepository>(), inj.get<IVendaService>(),
                                                              inj.get<IMesaComandaService>());
    });
    // Being a singleton, the controller outlives a page: opening the route again through the same
    // injector finds the same list.
    i.bindLazySingleton<FinalizarAtendimentosController>([](Injector& inj) {
        FinalizarAtendimentosController::Dependencias d;
        d.service = inj.get<IFinalizarAtendimentosService>();
        // Held weakly so that the function kept by the controller does not prolong the session.
        // Without a session, or after it ends, there is no operator, which verificarPermissao lets
        // through.
        std::weak_ptr<ISessaoOperador> app = inj.isBound<ISessaoOperador>() ? inj.get<ISessaoOperador>() : nullptr;
        d.operador = [app]() -> std::optional<OperadorDto> {
            auto c = app.lock();
            // The operator is read at the time of the call, so a change of login takes effect on
            // the next check.
            return c ? c->operador.peek() : std::nullopt;
        };
        return std::make_shared<FinalizarAtendimentosController>(std::move(d));
    });
}

std::vector<ModuleRoute> FinalizarAtendimentosModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        FinalizarAtendimentosPage::Ambiente amb;
        // The router is optional. Without it the page still works, but opening the sale screen and
        // closing the page do nothing.
        if (a.injector->isBound<Router>()) amb.router = a.injector->get<Router>();
        return new FinalizarAtendimentosPage(a.injector->get<FinalizarAtendimentosController>(), std::move(amb));
    })};
}
