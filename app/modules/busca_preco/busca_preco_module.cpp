/*
 * Binds the repositories and services of the price-check screen and opens its page on the "/"
 * route. Repositories and services are shared through the injector, while the controller is
 * created per opening.
 */
#include "modules/busca_preco/busca_preco_module.h"

#include "modules/busca_preco/controllers/busca_preco_controller.h"
#include "modules/busca_preco/pages/busca_preco_page.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

void BuscaPrecoModule::binds(Injector& injector)
{
    injector.bindLazySingleton<IBuscaPrecoVinculacaoRepositoryLocal>(
        [] { return std::make_shared<BuscaPrecoVinculacaoRepositoryLocal>(); });
    injector.bindLazySingleton<IBuscaPrecoConfigRepositoryLocal>([] { return std::make_shared<BuscaPrecoConfigRepositoryLocal>(); });
    injector.bindLazySingleton<IBuscaPrecoService>([](Injector& i) {
        // The synchronisation service is optional: nullptr is passed when none is bound. The check
        // sits inside the factory, so it reflects the bindings present when the service is
        // created, not when binds() runs.
        return std::make_shared<BuscaPrecoVinculacaoService>(
            i.get<IBuscaPrecoVinculacaoRepositoryLocal>(),
            i.isBound<IBuscaPrecoVinculacaoSincService>() ? i.get<IBuscaPrecoVinculacaoSincService>() : nullptr,
            contextoVinculacaoDoApp(i));
    });
    injector.bindLazySingleton<IBuscaPrecoConfigService>([](Injector& i) {
        return std::make_shared<BuscaPrecoConfigService>(
            i.get<IBuscaPrecoConfigRepositoryLocal>(),
            i.isBound<IBuscaPrecoConfigSincService>() ? i.get<IBuscaPrecoConfigSincService>() : nullptr);
    });
}

std::vector<ModuleRoute> BuscaPrecoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        Injector& i = *a.injector;
        // Stays empty without a router, which the controller's save() tests for before calling it.
        // The lambda holds the router weakly, so closing after the router is gone does nothing.
        std::function<void()> fechar;
        if (i.isBound<Router>()) {
            std::weak_ptr<Router> router = i.get<Router>();
            fechar = [router] {
                if (auto r = router.lock()) r->pop();
            };
        }
        // A fresh controller per opening: it starts empty and loads.
        return new BuscaPrecoPage(
            std::make_shared<BuscaPrecoController>(i.get<IBuscaPrecoService>(), i.get<IBuscaPrecoConfigService>(), std::move(fechar)));
    })};
}
