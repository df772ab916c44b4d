/*
 * Connects the log page to the injector: opening "/" asks for a LogAutenticacaoController, which
 * the factory builds around the ILogAutenticacaoService already bound further up.
 */
#include "modules/operador/log_autenticacao/log_autenticacao_module.h"

#include "modules/operador/log_autenticacao/log_autenticacao_controller.h"
#include "modules/operador/log_autenticacao/log_autenticacao_page.h"
#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"

void LogAutenticacaoModule::binds(Injector& injector)
{
    // The root's service (the screen tests bring their own there); one controller per opening.
    injector.bindFactory<LogAutenticacaoController>(
        [](Injector& i) { return std::make_shared<LogAutenticacaoController>(i.get<ILogAutenticacaoService>()); });
}

std::vector<ModuleRoute> LogAutenticacaoModule::routes() const
{
    // The page also gets the injector, as it looks up the device services there by itself.
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new LogAutenticacaoPage(a.injector->get<LogAutenticacaoController>(), a.injector);
    })};
}
