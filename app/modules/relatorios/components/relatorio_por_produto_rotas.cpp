/*
 * Prepares the services and the environment the per-product report modules need, and builds their
 * page from the route's injector. `bindGrupos` has to run before `pagina` for the group field to
 * appear, unless the service is bound elsewhere.
 */
#include "modules/relatorios/components/relatorio_por_produto_rotas.h"

#include "modules/produto/components/busca/produto_busca_widget_controller.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "shared/module/injector.h"

namespace RelatorioPorProdutoRotas {

void bindGrupos(Injector& i)
{
    // Each check leaves an existing binding in place, so calling this for both reports does not
    // replace the first one's services.
    if (!i.isBound<IProdGrupoService>())
        i.bindLazySingleton<IProdGrupoService>([] { return std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>()); });
    if (!i.isBound<VendaRepositoryLocal>()) i.bindLazySingleton<VendaRepositoryLocal>([] { return std::make_shared<VendaRepositoryLocal>(); });
}

// `consulta` and `report` stay unset; the caller fills them in.
RelatorioPorProdutoController::Ambiente ambiente(Injector& i)
{
    RelatorioPorProdutoController::Ambiente a;
    a.dadosEmpresa = RelatorioAmbiente::dadosEmpresa(i);
    a.configComprovantes = RelatorioAmbiente::configComprovantes(i);
    return a;
}

QWidget* pagina(RelatorioPorProdutoPage::Tipo tipo, std::shared_ptr<RelatorioPorProdutoController> controller, const RouteArgs& args,
                std::function<void()> aoFechar)
{
    // `args.injector` must not be null. The page is returned without a parent, so the caller takes
    // ownership.
    Injector& i = *args.injector;
    RelatorioPorProdutoPage::Ambiente amb;
    if (i.isBound<IProdGrupoService>()) amb.produto = std::make_shared<ProdutoBuscaWidgetController>(i);
    amb.dispositivo = RelatorioAmbiente::dispositivo(i);
    amb.aoFechar = std::move(aoFechar);
    return new RelatorioPorProdutoPage(tipo, std::move(controller), std::move(amb));
}

}  // namespace RelatorioPorProdutoRotas
