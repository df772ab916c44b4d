/*
 * Wires the stock report: binds registers how its service and controller are built, and the route
 * opens the page with them. The controller receives company data and receipt settings as
 * functions, so it calls them when a report is made, not when the page opens.
 */
#include "modules/relatorios/submodules/estoque/estoque_rel_module.h"

#include "modules/produto/components/busca/produto_busca_widget_controller.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_por_produto_rotas.h"
#include "modules/relatorios/submodules/estoque/estoque_rel_controller.h"
#include "modules/relatorios/submodules/estoque/estoque_rel_page.h"
#include "shared/module/injector.h"

void EstoqueRelModule::binds(Injector& i)
{
    RelatorioPorProdutoRotas::bindGrupos(i);
    i.bindFactory<IEstoqueRelService>([](Injector&) -> std::shared_ptr<IEstoqueRelService> { return std::make_shared<EstoqueRelService>(); });
    i.bindFactory<EstoqueRelController>([](Injector& inj) {
        // emSegundoPlano stays empty, which makes filtrar use Background::run.
        EstoqueRelController::Ambiente a;
        a.dadosEmpresa = RelatorioAmbiente::dadosEmpresa(inj);
        a.configComprovantes = RelatorioAmbiente::configComprovantes(inj);
        return std::make_shared<EstoqueRelController>(inj.get<IEstoqueRelService>(), std::move(a));
    });
}

std::vector<ModuleRoute> EstoqueRelModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        std::shared_ptr<ProdutoBuscaWidgetController> produto;
        // Without a group service the lookup stays null, and the page then leaves the group field
        // out of its filter panel.
        if (i.isBound<IProdGrupoService>()) produto = std::make_shared<ProdutoBuscaWidgetController>(i);
        return new EstoqueRelPage(i.get<EstoqueRelController>(), std::move(produto));
    })};
}
