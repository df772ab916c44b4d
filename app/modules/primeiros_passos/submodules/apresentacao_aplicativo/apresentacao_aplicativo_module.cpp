/*
 * Maps the module's root path to the welcome page, which its builder creates with the router taken
 * from the injector.
 */
#include "modules/primeiros_passos/submodules/apresentacao_aplicativo/apresentacao_aplicativo_module.h"

#include "modules/primeiros_passos/submodules/apresentacao_aplicativo/apresentacao_aplicativo_page.h"
#include "shared/module/router.h"

std::vector<ModuleRoute> ApresentacaoAplicativoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) { return new ApresentacaoAplicativoPage(a.injector->get<Router>()); })};
}
