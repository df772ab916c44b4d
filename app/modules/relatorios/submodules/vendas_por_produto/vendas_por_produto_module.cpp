/*
 * Wires the sales-by-product report into the per-product report components. binds registers their
 * shared groups, the service and a controller; the single route then asks the injector for that
 * controller and hands it to the page builder with the report type. The controller gets its data
 * through a callback placed in its Ambiente.
 */
#include "modules/relatorios/submodules/vendas_por_produto/vendas_por_produto_module.h"

#include "modules/relatorios/components/relatorio_por_produto_rotas.h"
#include "modules/relatorios/submodules/vendas_por_produto/vendas_por_produto_controller.h"
#include "shared/module/injector.h"

void VendasPorProdutoModule::binds(Injector& i)
{
    RelatorioPorProdutoRotas::bindGrupos(i);
    i.bindLazySingleton<IVendasPorProdutoService>([](Injector& inj) { return std::make_shared<VendasPorProdutoService>(inj.get<VendaRepositoryLocal>()); });
    i.bindFactory<VendasPorProdutoController>([](Injector& inj) {
        RelatorioPorProdutoController::Ambiente a = RelatorioPorProdutoRotas::ambiente(inj);
        std::shared_ptr<IVendasPorProdutoService> s = inj.get<IVendasPorProdutoService>();
        // The lambda keeps its own shared_ptr, so the service lives as long as the callback. The
        // bool argument is ignored.
        a.consulta = [s](const VendasFiltroRelatorio& f, bool) { return s->getVendasPorProduto(f); };
        return std::make_shared<VendasPorProdutoController>(std::move(a));
    });
}

std::vector<ModuleRoute> VendasPorProdutoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        return RelatorioPorProdutoRotas::pagina(RelatorioPorProdutoPage::Tipo::vendasPorProduto, i.get<VendasPorProdutoController>(), a);
    })};
}
