/*
 * Wires the printer settings page to its collaborators when its route is built. The factory
 * gathers the controller's dependencies from the injector; the supervisor, session and router
 * parts stay empty when not bound, and the controller tests for that before using them.
 */
#include "modules/administrativo/impressora_config/impressora_config_module.h"

#include "modules/coleta_dados/coleta_dados_util.h"
#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "shared/comprovante/comprovante_service.h"
#include "modules/administrativo/impressora_config/controllers/impressora_config_controller.h"
#include "modules/administrativo/impressora_config/pages/impressora_config_page.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "shared/module/router.h"

std::vector<ModuleRoute> ImpressoraConfigModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        Injector& i = *a.injector;
        ImpressoraConfigController::Dependencias d;
        d.service = std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
        // A receipt service already bound wins; otherwise one is made that shares d.service, so it
        // and the controller reach the settings through the same object.
        d.comprovantes = i.isBound<IComprovanteService>()
                             ? i.get<IComprovanteService>()
                             : std::make_shared<ComprovanteService>(
                                   i.isBound<IDadosEmpresaService>() ? i.get<IDadosEmpresaService>() : nullptr, d.service,
                                   std::make_shared<ConfigComprovantesService>());
        if (i.isBound<ISolicitarPermissaoAdmin>()) d.supervisor = i.get<ISolicitarPermissaoAdmin>();
        if (i.isBound<ISessaoOperador>()) {
            std::weak_ptr<ISessaoOperador> app = i.get<ISessaoOperador>();
            // A session that is gone counts as no administrator, so the drawer then needs
            // authorisation. With no session service bound the function stays empty and the
            // controller asks nobody.
            d.precisaSupervisor = [app] {
                auto c = app.lock();
                return !c || !c->operadorAdmin();
            };
        }
        if (i.isBound<Router>()) {
            // Held weakly, so an open page does not keep the router alive; once it is gone,
            // closing does nothing.
            std::weak_ptr<Router> router = i.get<Router>();
            d.fechar = [router] {
                if (auto r = router.lock()) r->pop();
            };
        }
        d.coletaDados = [](const ImpressoraConfigDto& salvo) { ColetaDadosUtil::impressoraConfig(salvo); };
        return new ImpressoraConfigPage(std::make_shared<ImpressoraConfigController>(std::move(d)));
    })};
}
