/*
 * Wires the gross margin report: the bindings build the controller from the shared report
 * environment plus its own query, and the single route makes the page around that controller. The
 * query has to be in the environment before the environment is moved into the controller.
 */
#include "modules/relatorios/submodules/margem_bruta_sobre_vendas/margem_bruta_sobre_vendas_module.h"

#include "modules/relatorios/components/relatorio_por_produto_rotas.h"
#include "modules/relatorios/submodules/margem_bruta_sobre_vendas/margem_bruta_sobre_vendas_controller.h"
#include "shared/module/injector.h"

void MargemBrutaSobreVendasModule::binds(Injector& i)
{
    RelatorioPorProdutoRotas::bindGrupos(i);
    i.bindFactory<MargemBrutaSobreVendasController>([](Injector& inj) {
        RelatorioPorProdutoController::Ambiente a = RelatorioPorProdutoRotas::ambiente(inj);
        std::shared_ptr<VendaRepositoryLocal> repo = inj.get<VendaRepositoryLocal>();
        // The lambda holds its own shared pointer, so the repository lives as long as the query
        // does.
        a.consulta = [repo](const VendasFiltroRelatorio& f, bool custoDaVenda) { return repo->getVendasPorProduto(f, custoDaVenda); };
        return std::make_shared<MargemBrutaSobreVendasController>(std::move(a));
    });
}

std::vector<ModuleRoute> MargemBrutaSobreVendasModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        return RelatorioPorProdutoRotas::pagina(RelatorioPorProdutoPage::Tipo::margemBruta, a.injector->get<MargemBrutaSobreVendasController>(), a);
    })};
}
