/*
 * Wires the sales report: it registers the service and the controller, and builds the page for the
 * route. The page takes its controller from the injector and its opening period from the route
 * data.
 */
#include "modules/relatorios/submodules/vendas/vendas_rel_module.h"

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/pdv/pdv_module.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/submodules/vendas/vendas_rel_controller.h"
#include "modules/relatorios/submodules/vendas/vendas_rel_page.h"
#include "shared/module/injector.h"

void VendasRelModule::binds(Injector& i)
{
    // Keeps a sale service that is already registered, so that the report shares it instead of
    // replacing it.
    if (!i.isBound<IVendaService>())
        i.bindLazySingleton<IVendaService>([](Injector& inj) -> std::shared_ptr<IVendaService> { return PdvModule::criarVendaService(inj); });
    // Builds a new controller per request, so rows, filters and the loaded company do not carry
    // over between pages. emSegundoPlano stays empty, which sends the query to Background::run.
    i.bindFactory<VendasRelController>([](Injector& inj) {
        VendasRelController::Ambiente a;
        a.dadosEmpresa = RelatorioAmbiente::dadosEmpresa(inj);
        a.configComprovantes = RelatorioAmbiente::configComprovantes(inj);
        return std::make_shared<VendasRelController>(inj.get<IVendaService>(), std::move(a));
    });
}

std::vector<ModuleRoute> VendasRelModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        RelatorioAmbiente::AberturaDashboard d = RelatorioAmbiente::aberturaDashboard(a.data);
        // Copied out before the two callbacks of d are moved into the page's environment.
        const std::optional<int> filtro = d.filtroPeriodo;
        VendasRelPage::Ambiente amb;
        amb.abertoPeloDashboard = std::move(d.aberto);
        amb.limparAbertoPeloDashboard = std::move(d.limpar);
        amb.dispositivo = RelatorioAmbiente::dispositivo(i);
        return new VendasRelPage(i.get<VendasRelController>(), filtro, std::move(amb));
    })};
}
