/*
 * Registers the NCM service and the module's single route. The service is built on first use over
 * the local product repository and shared through the injector.
 */
#include "modules/ncm_produtos_invalidos/ncm_produtos_invalidos_module.h"

#include "modules/administrativo/ncm_config/ncm_config_service.h"
#include "modules/ncm_produtos_invalidos/controllers/ncm_produtos_invalidos_controller.h"
#include "modules/ncm_produtos_invalidos/pages/ncm_produtos_invalidos_page.h"
#include "modules/produto/services/produto_service.h"
#include "shared/module/injector.h"

void NcmProdutosInvalidosModule::binds(Injector& injector)
{
    // A host that brings its own (the screen tests) keeps it.
    if (!injector.isBound<INcmConfigService>())
        injector.bindLazySingleton<INcmConfigService>([](Injector& i) {
            // Without the synchronisation's service an active centralised base refuses the writes.
            auto sinc = i.isBound<IProdutoSincService>() ? i.get<IProdutoSincService>() : nullptr;
            return std::make_shared<NcmConfigService>(std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(), sinc));
        });
}

std::vector<ModuleRoute> NcmProdutosInvalidosModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        // Each opening gets its own controller, so ticks and unsaved codes are not carried between
        // pages.
        return new NcmProdutosInvalidosPage(std::make_shared<NcmProdutosInvalidosController>(a.injector->get<INcmConfigService>()));
    })};
}
