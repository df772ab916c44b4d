/*
 * Connects the side menu of the sale screen to its services, fills in the menu's actions and
 * declares the customisation page's route. The services go to the controller and the screen's
 * surroundings to a menu object created over the page; the actions then call the controller.
 * Optional bindings that are missing become null or leave a callback unset, and the application
 * objects used later are held weakly.
 */
#include "modules/pdv/pdv_module_menu.h"

#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/components/customizacao_pdv/customizacao_pdv_controller.h"
#include "modules/pdv/components/customizacao_pdv/customizacao_pdv_page.h"
#include "modules/pdv/components/menu_lateral.h"
#include "modules/pdv/components/pdv_menu_tela.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

namespace {

// Null stands for a type that is not bound, so the callers here can treat it as optional.
template <typename I>
std::shared_ptr<I> seVinculado(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

}  // namespace

void ligarMenuPdv(Injector& inj, const std::shared_ptr<PdvController>& controller, PdvPage* page)
{
    std::weak_ptr<ISessaoOperador> app = seVinculado<ISessaoOperador>(inj);
    std::weak_ptr<INfeConfigAtual> nfe = seVinculado<INfeConfigAtual>(inj);
    PdvMenuServicos s;
    // Applies the configuration first and the offline flag second, both on the same live object.
    // If that object is gone, neither is applied.
    s.aplicarContingencia = [nfe](const NfeConfigDto& config, bool modoOffline) {
        auto a = nfe.lock();
        if (!a) return;
        a->setNfeConfigDto(config);
        a->setModoOffline(modoOffline);
    };
    controller->setMenu(std::move(s));

    PdvMenuTela::Ambiente amb;
    amb.comprovantes = seVinculado<IComprovanteService>(inj);
    amb.configComprovantes = seVinculado<IConfigComprovantesService>(inj);
    amb.supervisor = seVinculado<ISolicitarPermissaoAdmin>(inj);
    amb.verificaReimpressaoTicket = [app] {
        if (auto a = app.lock()) a->verificaReimpressaoTicket();
    };
    // Without a router this callback stays empty, which differs from a router that dies later:
    // then the callback exists and returns an invalid QVariant.
    if (inj.isBound<Router>()) {
        std::weak_ptr<Router> router = inj.get<Router>();
        amb.abrir = [router](QString path, QVariantMap args) -> QCoro::Task<QVariant> {
            auto r = router.lock();
            if (!r) co_return QVariant();
            // The coroutine resumes when the push completes, and its result is passed on as the
            // answer.
            auto push = r->push(path, args);
            co_return co_await std::move(push);
        };
    }
    new PdvMenuTela(page, controller, std::move(amb));
}

// Adds nothing when the controller has no menu screen registered, so the menu side must be
// connected before this call. Existing actions under these five commands are replaced and other
// entries are left alone.
void acoesMenuPdv(std::map<MenuLateralComando, std::function<QCoro::Task<void>()>>& acoes, const std::shared_ptr<PdvController>& c)
{
    if (!c->menuUi()) return;
    // These actions own the controller, which therefore lives at least as long as the map holds
    // them.
    acoes[MenuLateralComando::imprimir] = [c] { return c->imprimirOptionMenu(); };
    acoes[MenuLateralComando::visualizarConferencia] = [c] { return c->visualizarConferenciaOptionMenu(); };
    acoes[MenuLateralComando::contingenciaOffline] = [c] { return c->contingenciaOfflineOptionMenu(); };
    acoes[MenuLateralComando::recebimentos] = [c] { return c->recebimentosOptionMenu(); };
    acoes[MenuLateralComando::customizacaoPdv] = [c] { return c->customizacaoPDVOptionMenu(); };
}

ModuleRoute rotaCustomizacaoPdv()
{
    return ModuleRoute::child(QStringLiteral("customizacao_pdv"), [](const RouteArgs& a) -> QWidget* {
        Injector& inj = *a.injector;
        std::weak_ptr<IEmpresaAtual> app = seVinculado<IEmpresaAtual>(inj);
        std::weak_ptr<BaseCentralizadaStore> base = seVinculado<BaseCentralizadaStore>(inj);
        auto appConfig = seVinculado<IAppConfigService>(inj);
        // Each link of company, address and city may be absent, as may the state code itself, and
        // all of these cases give an empty string. The lookup is repeated on each call, so company
        // data that arrives later is picked up.
        std::function<QString()> uf = [app]() -> QString {
            auto c = app.lock();
            if (!c || !c->dadosEmpresa.peek() || !c->dadosEmpresa.peek()->endereco.cidade) return QString();
            return c->dadosEmpresa.peek()->endereco.cidade->siglaEstado.value_or(QString());
        };
        // A new controller per visit: every value starts at its default.
        auto controller = std::make_shared<CustomizacaoPdvController>(appConfig, uf);
        CustomizacaoPDVPage::Options o;
        // These options are read once, while the page is being built, and an option whose source
        // is missing keeps its default. A later change in the controller or store does not reach a
        // page that is already open through them.
        if (inj.isBound<PdvController>()) o.notaFiscalHabilitada = inj.get<PdvController>()->notaFiscalHabilitada();
        if (auto c = base.lock()) o.baseCentralizadaAtiva = c->ativada.peek();
        if (inj.isBound<Router>()) o.router = inj.get<Router>();
        return new CustomizacaoPDVPage(controller, std::move(o));
    });
}
