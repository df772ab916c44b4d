/*
 * Wires the company data page: the bindings supply its services and controller, and the route
 * builds the page from them. IDadosEmpresaService, IEmpresaAtual and Router are requested but not
 * bound here, so the injector must be able to resolve them from elsewhere.
 */
#include "modules/administrativo/dados_empresa/dados_empresa_module.h"

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/dados_empresa/dados_empresa_page.h"
#include "modules/cidade/cidade_service.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/module/router.h"

void DadosEmpresaModule::binds(Injector& injector)
{
    injector.bindLazySingleton<ICidadeService>([] { return std::make_shared<CidadeService>(); });
    injector.bindLazySingleton<INcmConfigService>([] { return std::make_shared<NcmConfigService>(); });
    // Every opening of the logo editor starts empty.
    injector.bindFactory<CropImageController>([](Injector&) { return std::make_shared<CropImageController>(); });
    // One controller per page: the page's arguments are its own.
    injector.bindFactory<DadosEmpresaController>([](Injector& inj) {
        // The last constructor argument is left to its default, so the controller reads the
        // catalogue setting from the database.
        return std::make_shared<DadosEmpresaController>(inj.get<IDadosEmpresaService>(), inj.get<INcmConfigService>(),
                                                        inj.get<IEmpresaAtual>(), inj.get<Router>());
    });
}

std::vector<ModuleRoute> DadosEmpresaModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        // The page gets a fresh controller here, so nothing typed in an earlier opening comes
        // back.
        return new DadosEmpresaPage(a.injector->get<DadosEmpresaController>(), a.injector->get<ICidadeService>(),
                                    DadosEmpresaArgsPage::fromMap(a.data));
    }),
            CropImageWidget::route()};
}
