/*
 * Wires the stock hub: one controller, created on first use, serves the hub page at "/", and three
 * nested modules serve the functions it opens. The nested paths must match the pages named in the
 * controller's routes, or the hub finds no route for that function.
 */
#include "modules/estoque/estoque_module.h"

#include "modules/dashboard/dashboard_module.h"
#include "modules/estoque/estoque_controller.h"
#include "modules/estoque/estoque_page.h"
#include "modules/estoque/submodules/balanco_estoque/balanco_estoque_module.h"
#include "modules/estoque/submodules/entrada/entrada_module.h"
#include "modules/estoque/submodules/nota_fiscal_compra/nota_fiscal_compra_module.h"
#include "shared/module/router.h"

void EstoqueModule::binds(Injector& injector)
{
    // The base is left at its default, "/estoque", so mounting this module elsewhere requires
    // passing the new base here.
    injector.bindLazySingleton<EstoqueController>([](Injector& i) {
        return std::make_shared<EstoqueController>(i.get<Router>(), &DashboardModule::rotaExiste);
    });
}

std::vector<ModuleRoute> EstoqueModule::routes() const
{
    return {
        ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) { return new EstoquePage(a.injector->get<EstoqueController>()); }),
        ModuleRoute::nested(QStringLiteral("/entrada"), [] { return std::make_shared<EntradaModule>(); }),
        ModuleRoute::nested(QStringLiteral("/nota_fiscal_compra"), [] { return std::make_shared<NotaFiscalCompraModule>(); }),
        ModuleRoute::nested(QStringLiteral("/balanco_estoque"), [] { return std::make_shared<BalancoEstoqueModule>(); }),
    };
}
