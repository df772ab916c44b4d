/*
 * Wires the iFood settings and menu pages to their services. binds registers how the services and
 * the two controllers are built, and routes creates each page with a controller taken from the
 * route's injector. Collaborators that may not be bound are looked up with isBound first, so the
 * settings page also works with fewer of them.
 */
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_module.h"

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/integracoes/delivery/services/aviso_sonoro.h"
#include "modules/integracoes/delivery/submodules/ifood/cardapio/cardapio_ifood_controller.h"
#include "modules/integracoes/delivery/submodules/ifood/cardapio/cardapio_ifood_page.h"
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_controller.h"
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_page.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"
#include "modules/produto/services/produto_service.h"

void ConfiguracaoIFoodModule::binds(Injector& injector)
{
    // The root binds the settings service (the catalogue's change records read it); a module
    // started without the root gets its own.
    if (!injector.isBound<IConfiguracaoIFoodService>())
        injector.bindLazySingleton<IConfiguracaoIFoodService>([](Injector& i) {
            // The sync service is passed as null when nobody bound it, so the settings service can
            // be built without one.
            return std::make_shared<ConfiguracaoIFoodService>(
                std::make_shared<ConfiguracaoIFoodRepositoryLocal>(),
                i.isBound<IConfiguracaoIFoodSincService>() ? i.get<IConfiguracaoIFoodSincService>() : nullptr);
        });
    injector.bindLazySingleton<IMerchantIFoodService>(
        [](Injector& i) { return std::make_shared<MerchantIFoodService>(i.get<IConfiguracaoIFoodService>()); });
    // These four are set after construction and only when bound. The controller tests each pointer
    // before use: without a poller nothing is started or stopped, without a device service the
    // device list stays empty, without the sound service there is nothing to stop, and without the
    // catalogue service the two catalogue actions are disabled.
    injector.bindFactory<ConfiguracaoIFoodController>([](Injector& i) {
        auto c = std::make_shared<ConfiguracaoIFoodController>(i.get<IConfiguracaoIFoodService>(), i.get<IMerchantIFoodService>());
        if (i.isBound<IPollingIFood>()) c->setPolling(i.get<IPollingIFood>());
        if (i.isBound<ISincronizacaoIFoodService>()) c->setCatalogo(i.get<ISincronizacaoIFoodService>());
        if (i.isBound<IDispositivoClienteService>()) c->setDispositivos(i.get<IDispositivoClienteService>());
        if (i.isBound<IAvisoSonoro>()) c->setAvisoSonoro(i.get<IAvisoSonoro>());
        return c;
    });
    // The menu page: product flags through the product service, the push the root binds.
    injector.bindFactory<CardapioIFoodController>([](Injector& i) {
        // The menu page gets a product service of its own, built here over the local repository,
        // with a null sync service when none is bound.
        auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(),
                                                         i.isBound<IProdutoSincService>() ? i.get<IProdutoSincService>() : nullptr);
        return std::make_shared<CardapioIFoodController>(std::move(produtos), i.get<ISincronizacaoIFoodService>());
    });
}

std::vector<ModuleRoute> ConfiguracaoIFoodModule::routes() const
{
    // The controller is taken when a route builds its page, not when the routes are listed. The
    // settings page opens the second route by the relative path "./cardapio_ifood", so the two
    // names must change together.
    return {ModuleRoute::child(QStringLiteral("/"),
                               [](const RouteArgs& a) { return new ConfiguracaoIFoodPage(a.injector->get<ConfiguracaoIFoodController>()); }),
            ModuleRoute::child(QStringLiteral("/cardapio_ifood"),
                               [](const RouteArgs& a) { return new CardapioIFoodPage(a.injector->get<CardapioIFoodController>()); })};
}
