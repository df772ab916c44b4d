/*
 * Connects the stock count report to the injector and the router. The route's page asks for the
 * controller, whose factory asks for the service by its interface, which in turn wraps the local
 * repository.
 */
#include "modules/relatorios/submodules/estoque_balanco/estoque_balanco_module.h"

#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/produto/components/busca/produto_select_widget.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/submodules/estoque_balanco/estoque_balanco_controller.h"
#include "modules/relatorios/submodules/estoque_balanco/estoque_balanco_page.h"
#include "shared/module/injector.h"

void EstoqueBalancoModule::binds(Injector& i)
{
    i.bindFactory<IEstoqueBalancoService>([](Injector&) -> std::shared_ptr<IEstoqueBalancoService> {
        return std::make_shared<EstoqueBalancoService>(std::make_shared<BalancoEstoqueRepositoryLocal>());
    });
    i.bindFactory<EstoqueBalancoController>([](Injector& inj) {
        // emSegundoPlano stays empty, which makes the controller use Background::run. The two
        // callbacks are only stored here; gerarReport calls them when a report is built.
        EstoqueBalancoController::Ambiente a;
        a.dadosEmpresa = RelatorioAmbiente::dadosEmpresa(inj);
        a.configComprovantes = RelatorioAmbiente::configComprovantes(inj);
        return std::make_shared<EstoqueBalancoController>(inj.get<IEstoqueBalancoService>(), std::move(a));
    });
}

std::vector<ModuleRoute> EstoqueBalancoModule::routes() const
{
    // The page is made without a parent, so whoever receives the pointer has to take it over. Its
    // product selection is created here and not injected, so each page starts with its own.
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        return new EstoqueBalancoPage(a.injector->get<EstoqueBalancoController>(), std::make_shared<ProdutoSelectWidgetController>());
    })};
}
