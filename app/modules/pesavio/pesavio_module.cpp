/*
 * Wires the weighing app's repositories and services into the injector as lazy singletons and
 * opens its page on route "/". The products repository is bound on its own and handed to the
 * settings repository, so both names lead to one instance. The two services take their cloud
 * counterpart when one is bound and null otherwise.
 */
#include "modules/pesavio/pesavio_module.h"

#include "modules/pesavio/controllers/pesavio_controller.h"
#include "modules/pesavio/pages/pesavio_page.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

void PesavioModule::binds(Injector& injector)
{
    injector.bindLazySingleton<IPesavioVinculacaoRepositoryLocal>([] { return std::make_shared<PesavioVinculacaoRepositoryLocal>(); });
    injector.bindLazySingleton<PesavioProdutoRepositoryLocal>([] { return std::make_shared<PesavioProdutoRepositoryLocal>(); });
    injector.bindLazySingleton<IPesavioConfigRepositoryLocal>([](Injector& i) {
        // The null encrypter makes the repository build its own at the first row it converts.
        return std::make_shared<PesavioConfigRepositoryLocal>(nullptr, i.get<PesavioProdutoRepositoryLocal>());
    });
    injector.bindLazySingleton<IPesavioService>([](Injector& i) {
        return std::make_shared<PesavioVinculacaoService>(
            i.get<IPesavioVinculacaoRepositoryLocal>(),
            i.isBound<IPesavioVinculacaoSincService>() ? i.get<IPesavioVinculacaoSincService>() : nullptr, contextoVinculacaoDoApp(i));
    });
    injector.bindLazySingleton<IPesavioConfigService>([](Injector& i) {
        return std::make_shared<PesavioConfigService>(
            i.get<IPesavioConfigRepositoryLocal>(),
            i.isBound<IPesavioConfigSincService>() ? i.get<IPesavioConfigSincService>() : nullptr);
    });
}

std::vector<ModuleRoute> PesavioModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        Injector& i = *a.injector;
        std::function<void()> fechar;
        if (i.isBound<Router>()) {
            // The closure holds the router weakly: if the router is gone by the time the page
            // closes, nothing happens. With no router bound, fechar stays an empty function.
            std::weak_ptr<Router> router = i.get<Router>();
            fechar = [router] {
                if (auto r = router.lock()) r->pop();
            };
        }
        // A fresh controller per opening: an unsaved edit does not outlive the page.
        return new PesavioPage(
            std::make_shared<PesavioController>(i.get<IPesavioService>(), i.get<IPesavioConfigService>(), std::move(fechar)));
    })};
}
