/*
 * Builds the two number screens for their routes. Each route takes the repository, service and
 * catalogue from the injector when they are bound and makes local ones otherwise, then gives a new
 * controller to a new page. Closing is passed in as a function, so the controller does not know
 * the router.
 */
#include "modules/administrativo/config_mesas_comandas/submodules/numeros/numeros_config_module.h"

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/comanda_config_controller.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/mesa_config_controller.h"
#include "modules/administrativo/config_mesas_comandas/submodules/numeros/numeros_config_page.h"
#include "shared/module/router.h"
#include "shared/plugins/plugin_manager.h"

namespace {

std::function<void()> fecharCom(Injector& i)
{
    // Without a router the function is empty, and the controller then skips closing.
    if (!i.isBound<Router>()) return {};
    // Held weakly, so the screen does not keep the router alive and the callback does nothing once
    // it is gone.
    std::weak_ptr<Router> router = i.get<Router>();
    return [router] {
        if (auto r = router.lock()) r->pop();
    };
}

std::shared_ptr<IConfiguracaoCatalogoRepositoryLocal> catalogo(Injector& i)
{
    if (i.isBound<IConfiguracaoCatalogoRepositoryLocal>()) return i.get<IConfiguracaoCatalogoRepositoryLocal>();
    return std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
}

}  // namespace

std::vector<ModuleRoute> MesaConfigModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        MesaConfigController::Dependencias d;
        d.repository = i.isBound<IMesaConfigRepositoryLocal>() ? i.get<IMesaConfigRepositoryLocal>() : std::make_shared<MesaConfigRepositoryLocal>();
        // The repository must be set first, since a service made here works over it. Such a
        // service has no synchronisation, so its calls to the centralised base throw.
        d.service = i.isBound<IMesaConfigService>() ? i.get<IMesaConfigService>() : std::make_shared<MesaConfigService>(d.repository, nullptr);
        d.catalogo = catalogo(i);
        d.fechar = fecharCom(i);
        // Missing data reads as false.
        const bool abrirCadastro = a.data.value(QStringLiteral("abrirCadastro")).toBool();
        // A fresh controller for every opening: the list is only this screen's.
        return new NumerosConfigPage(std::make_shared<MesaConfigController>(std::move(d)), abrirCadastro, plugin().share);
    })};
}

std::vector<ModuleRoute> ComandaConfigModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        ComandaConfigController::Dependencias d;
        d.repository =
            i.isBound<IComandaConfigRepositoryLocal>() ? i.get<IComandaConfigRepositoryLocal>() : std::make_shared<ComandaConfigRepositoryLocal>();
        d.service =
            i.isBound<IComandaConfigService>() ? i.get<IComandaConfigService>() : std::make_shared<ComandaConfigService>(d.repository, nullptr);
        d.catalogo = catalogo(i);
        d.fechar = fecharCom(i);
        return new NumerosConfigPage(std::make_shared<ComandaConfigController>(std::move(d)), false, plugin().share);
    })};
}
