/*
 * Wires the receivables report into the application: the binds supply a query service over the
 * local database and a controller, and the single route builds the page from them. The controller
 * gets its settings, company and receipt data as callbacks, while the page gets the dashboard flag
 * and the device search the same way.
 */
#include "modules/relatorios/submodules/contas_receber/contas_receber_module.h"

#include "modules/administrativo/financeiro_config/financeiro_config_repository_local.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_controller.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_page.h"
#include "shared/module/injector.h"

void ContasReceberModule::binds(Injector& i)
{
    i.bindLazySingleton<ContasReceberRepositoryLocal>([](Injector&) { return std::make_shared<ContasReceberRepositoryLocal>(); });
    i.bindLazySingleton<IContasReceberService>([](Injector& inj) -> std::shared_ptr<IContasReceberService> {
        return std::make_shared<ContasReceberService>(inj.get<ContasReceberRepositoryLocal>());
    });
    // An existing binding of the settings repository is kept, so this module adds its own only
    // when none is there yet.
    if (!i.isBound<IFinanceiroConfigRepositoryLocal>())
        i.bindLazySingleton<IFinanceiroConfigRepositoryLocal>(
            [](Injector&) -> std::shared_ptr<IFinanceiroConfigRepositoryLocal> { return std::make_shared<FinanceiroConfigRepositoryLocal>(); });
    // The controller holds the rows and filter lines of its last filtering, so a shared one would
    // carry them into the next page.
    i.bindFactory<ContasReceberController>([](Injector& inj) {
        ContasReceberController::Ambiente a;
        std::shared_ptr<IFinanceiroConfigRepositoryLocal> financeiro = inj.get<IFinanceiroConfigRepositoryLocal>();
        // The capture keeps the repository alive as long as the controller, and the row is read
        // when the callback runs, not here.
        a.financeiroConfig = [financeiro] { return financeiro->getFirst(); };
        a.dadosEmpresa = RelatorioAmbiente::dadosEmpresa(inj);
        a.configComprovantes = RelatorioAmbiente::configComprovantes(inj);
        return std::make_shared<ContasReceberController>(inj.get<IContasReceberService>(), std::move(a));
    });
}

std::vector<ModuleRoute> ContasReceberModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        RelatorioAmbiente::AberturaDashboard d = RelatorioAmbiente::aberturaDashboard(a.data);
        ContasReceberPage::Ambiente amb;
        amb.abertoPeloDashboard = std::move(d.aberto);
        amb.limparAbertoPeloDashboard = std::move(d.limpar);
        amb.dispositivo = RelatorioAmbiente::dispositivo(i);
        return new ContasReceberPage(i.get<ContasReceberController>(), std::move(amb));
    })};
}
