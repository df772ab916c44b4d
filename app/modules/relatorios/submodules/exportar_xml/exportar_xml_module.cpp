/*
 * Wires the export together: repositories feed the service, the service and the share objects feed
 * the controller, and the route hands the controller to a new page. Each object is made by a
 * factory on request.
 */
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_module.h"

#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_controller.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_page.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_service.h"
#include "shared/plugins/plugin_manager.h"
#include "shared/plugins/share_services.h"

void ExportarXmlModule::binds(Injector& injector)
{
    // Both repositories may have been bound already by another module. The check keeps that
    // binding, so this module does not replace an instance others use.
    if (!injector.isBound<INotaFiscalRepositoryLocal>())
        injector.bindLazySingleton<INotaFiscalRepositoryLocal>([] { return std::make_shared<NotaFiscalRepositoryLocal>(); });
    if (!injector.isBound<INotaFiscalInutilizacaoRepositoryLocal>())
        injector.bindLazySingleton<INotaFiscalInutilizacaoRepositoryLocal>(
            [] { return std::make_shared<NotaFiscalInutilizacaoRepositoryLocal>(); });
    injector.bindLazySingleton<ExportarXmlService>([](Injector& inj) {
        return std::make_shared<ExportarXmlService>(inj.get<INotaFiscalRepositoryLocal>(), inj.get<INotaFiscalInutilizacaoRepositoryLocal>());
    });
    // share_ and services_ are references in the controller, so the objects passed here must
    // outlive it.
    injector.bindLazySingleton<ExportarXmlController>([](Injector& inj) {
        return std::make_shared<ExportarXmlController>(inj.get<ExportarXmlService>(), plugin().share, defaultShareServices());
    });
}

std::vector<ModuleRoute> ExportarXmlModule::routes() const
{
    // The page is created for each visit, while the controller comes from the injector.
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new ExportarXmlPage(a.injector->get<ExportarXmlController>());
    })};
}
