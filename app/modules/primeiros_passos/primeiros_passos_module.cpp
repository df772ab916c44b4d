/*
 * Binds the start-up controller as a lazy singleton and routes "/" to its page, with the
 * initialisation-error module nested beside it. Because the page gets the injector's own instance,
 * what load stored can also be read by others that ask for the controller.
 */
#include "modules/primeiros_passos/primeiros_passos_module.h"

#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"
#include "modules/primeiros_passos/primeiros_passos_page.h"
#include "shared/module/router.h"
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_module.h"

void PrimeirosPassosModule::binds(Injector& i)
{
    i.bindLazySingleton<PrimeirosPassosController>(
        [](Injector& inj) {
            // The configuration and operator services are asked for directly, while the company
            // service may be absent; the controller then counts the rows of dados_empresa itself.
            auto c = std::make_shared<PrimeirosPassosController>(
                inj.get<IAppConfigService>(),
                inj.isBound<IDadosEmpresaService>() ? inj.get<IDadosEmpresaService>() : nullptr,
                inj.get<IOperadorService>());
            // Left unset when unbound, which makes cargaInicialInterrompida answer false.
            if (inj.isBound<IBaseCentralizadaService>()) c->baseCentralizada = inj.get<IBaseCentralizadaService>();
            return c;
        });
}

std::vector<ModuleRoute> PrimeirosPassosModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"),
                               [](const RouteArgs& a) {
                                   return new PrimeirosPassosPage(a.injector->get<PrimeirosPassosController>(), a.injector->get<Router>());
                               }),
            ModuleRoute::nested(QStringLiteral("/erro_inicializacao_app"), [] { return std::make_shared<ErroInicializacaoAppModule>(); })};
}
