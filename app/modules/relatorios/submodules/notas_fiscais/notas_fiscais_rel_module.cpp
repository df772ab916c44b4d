/*
 * Registers what the fiscal notes report needs and builds its page for the route "/". The
 * repository and the two services are lazy singletons, while the controller comes from a factory
 * that fetches them from the injector when a page is opened. The route turns the arguments of the
 * opening into an optional period and two dashboard functions, and hands them to the page together
 * with the controller.
 */
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_module.h"

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_controller.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_page.h"
#include "shared/module/injector.h"

void NotasFiscaisRelModule::binds(Injector& i)
{
    // A binding already in the injector is kept, so this page shares the repository and services
    // with whatever registered them earlier.
    if (!i.isBound<INotaFiscalRepositoryLocal>())
        i.bindLazySingleton<INotaFiscalRepositoryLocal>([] { return std::make_shared<NotaFiscalRepositoryLocal>(); });
    if (!i.isBound<IDadosEmpresaService>())
        i.bindLazySingleton<IDadosEmpresaService>([] { return std::make_shared<DadosEmpresaService>(); });
    if (!i.isBound<IConfigComprovantesService>())
        i.bindLazySingleton<IConfigComprovantesService>([] { return std::make_shared<ConfigComprovantesService>(); });
    // One controller per opening: its company record is cached for that page's exports.
    i.bindFactory<NotasFiscaisRelController>([](Injector& inj) {
        return std::make_shared<NotasFiscaisRelController>(inj.get<INotaFiscalRepositoryLocal>(), inj.get<IDadosEmpresaService>(),
                                                           inj.get<IConfigComprovantesService>());
    });
}

std::vector<ModuleRoute> NotasFiscaisRelModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        RelatorioAmbiente::AberturaDashboard d = RelatorioAmbiente::aberturaDashboard(a.data);
        const std::optional<int> filtro = d.filtroPeriodo;
        // agora is left unset here, so the page passes an empty function to its period controller.
        NotasFiscaisRelPage::Ambiente amb;
        amb.abertoPeloDashboard = std::move(d.aberto);
        amb.limparAbertoPeloDashboard = std::move(d.limpar);
        return new NotasFiscaisRelPage(i.get<NotasFiscaisRelController>(), filtro, std::move(amb));
    })};
}
