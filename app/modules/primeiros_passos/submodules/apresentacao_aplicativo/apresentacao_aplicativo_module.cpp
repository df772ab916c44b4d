#include "modules/primeiros_passos/submodules/apresentacao_aplicativo/apresentacao_aplicativo_module.h"

#include "modules/primeiros_passos/submodules/apresentacao_aplicativo/apresentacao_aplicativo_page.h"

std::vector<ModuleRoute> ApresentacaoAplicativoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) { return new ApresentacaoAplicativoPage(); })};
}
