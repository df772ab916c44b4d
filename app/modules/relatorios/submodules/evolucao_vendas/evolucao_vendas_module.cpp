/*
 * Registers the sales evolution report and builds its page. The service and the controller are
 * lazy singletons, so opening the route again on the same injector finds the controller with its
 * last lists and chosen grouping. The page gets that controller plus an environment with the
 * product search and the device.
 */
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_module.h"

#include "modules/produto/components/busca/produto_busca_widget_controller.h"
#include "modules/produto/services/i_prod_grupo_service.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_por_produto_rotas.h"
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_controller.h"
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_page.h"
#include "shared/module/injector.h"

void EvolucaoVendasModule::binds(Injector& i)
{
    RelatorioPorProdutoRotas::bindGrupos(i);
    // VendaRepositoryLocal must be resolvable by the time the service is first requested, not when
    // binds() runs.
    i.bindLazySingleton<IEvolucaoVendasService>([](Injector& inj) { return std::make_shared<EvolucaoVendasService>(inj.get<VendaRepositoryLocal>()); });
    i.bindLazySingleton<EvolucaoVendasController>([](Injector& inj) { return std::make_shared<EvolucaoVendasController>(inj.get<IEvolucaoVendasService>()); });
}

std::vector<ModuleRoute> EvolucaoVendasModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        EvolucaoVendasPage::Ambiente amb;
        // The product search is set up only if its group service is bound; otherwise amb.produto
        // keeps its default.
        if (i.isBound<IProdGrupoService>()) amb.produto = std::make_shared<ProdutoBuscaWidgetController>(i);
        amb.dispositivo = RelatorioAmbiente::dispositivo(i);
        return new EvolucaoVendasPage(i.get<EvolucaoVendasController>(), std::move(amb));
    })};
}
