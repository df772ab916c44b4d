#include "modules/cidade/cidade_module.h"

#include "modules/cidade/cidade_busca_controller.h"
#include "modules/cidade/cidade_busca_page.h"
#include "shared/module/router.h"

void CidadeModule::binds(Injector& injector)
{
    injector.bindLazySingleton<ICidadeRepositoryLocal>([] { return std::make_shared<CidadeRepositoryLocal>(); });
    injector.bindLazySingleton<CidadeService>([](Injector& i) {
        std::shared_ptr<ICidadeSincService> sinc;
        if (i.isBound<ICidadeSincService>()) sinc = i.get<ICidadeSincService>();
        return std::make_shared<CidadeService>(i.get<ICidadeRepositoryLocal>(), sinc);
    });
    injector.bindLazySingleton<ICidadeService>([](Injector& i) { return i.get<CidadeService>(); });
    injector.bindLazySingleton<CidadeBuscaController>(
        [](Injector& i) { return std::make_shared<CidadeBuscaController>(i.get<CidadeService>()); });
}

std::vector<ModuleRoute> CidadeModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("buscar"), [](const RouteArgs& a) {
        return cidade_pages::listaCidades(a.injector->get<CidadeBuscaController>(), true);
    })};
}
