/*
 * Registers the service and the controller of the service fees report and opens its page at "/".
 * Both come from factories, and the controller's factory resolves the service and the two
 * company-related functions from the injector.
 */
#include "modules/relatorios/submodules/taxas_por_atendimento/taxas_por_atendimento_module.h"

#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/submodules/taxas_por_atendimento/taxas_por_atendimento_controller.h"
#include "modules/relatorios/submodules/taxas_por_atendimento/taxas_por_atendimento_page.h"
#include "shared/module/injector.h"

void TaxasPorAtendimentoModule::binds(Injector& i)
{
    i.bindFactory<ITaxasPorAtendimentoService>(
        [](Injector&) -> std::shared_ptr<ITaxasPorAtendimentoService> { return std::make_shared<TaxasPorAtendimentoService>(); });
    i.bindFactory<TaxasPorAtendimentoController>([](Injector& inj) {
        // report and emSegundoPlano keep their defaults; with the latter empty, filtrar runs its
        // query through Background::run.
        TaxasPorAtendimentoController::Ambiente a;
        a.dadosEmpresa = RelatorioAmbiente::dadosEmpresa(inj);
        a.configComprovantes = RelatorioAmbiente::configComprovantes(inj);
        return std::make_shared<TaxasPorAtendimentoController>(inj.get<ITaxasPorAtendimentoService>(), std::move(a));
    });
}

std::vector<ModuleRoute> TaxasPorAtendimentoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        // Resolves the controller at each opening and hands the page shared ownership of it.
        return new TaxasPorAtendimentoPage(a.injector->get<TaxasPorAtendimentoController>());
    })};
}
