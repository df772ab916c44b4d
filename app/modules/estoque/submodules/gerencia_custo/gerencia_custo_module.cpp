/*
 * Wires the cost management page: it binds the finalisation service and the controller in the
 * injector and builds the page from the route's arguments. Opening the route resolves the
 * controller, which resolves the service, which in turn resolves or creates its repositories.
 */
#include "modules/estoque/submodules/gerencia_custo/gerencia_custo_module.h"

#include "modules/cidade/cidade_repository_local.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/gerencia_custo/controllers/gerencia_custo_controller.h"
#include "modules/estoque/submodules/gerencia_custo/gerencia_custo_rota.h"
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_page.h"
#include "modules/estoque/submodules/nota_fiscal_compra/nota_fiscal_compra_module.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/fornecedor/fornecedor_export_module.h"
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/exceptions/app_exception.h"

std::vector<std::shared_ptr<Module>> GerenciaCustoModule::imports() const
{
    // The service factory below asks the injector for the purchase invoice and supplier
    // repositories, which this module does not bind itself.
    return {std::make_shared<NotaFiscalCompraExportModule>(), std::make_shared<FornecedorExportModule>()};
}

void GerenciaCustoModule::binds(Injector& injector)
{
    injector.bindLazySingleton<IEstoqueFinalizacaoEntradaService>([](Injector& i) {
        // An adjustment repository that is already bound is reused; otherwise the service gets a
        // new one of its own.
        auto ajustes = i.isBound<IProdAjusteEstoqueRepositoryLocal>() ? i.get<IProdAjusteEstoqueRepositoryLocal>()
                                                                       : std::make_shared<ProdAjusteEstoqueRepositoryLocal>();
        // The entry and city repositories are this opening's own.
        return std::make_shared<EstoqueFinalizacaoEntradaService>(std::make_shared<EntradaRepositoryLocal>(), std::make_shared<ProdutoRepositoryLocal>(),
                                                                  std::move(ajustes), i.get<INotaFiscalCompraRepositoryLocal>(),
                                                                  i.get<IFornecedorRepositoryLocal>(), std::make_shared<CidadeRepositoryLocal>());
    });
    // As a singleton, the controller keeps its rows and any prepared finalisation for whoever asks
    // this injector again.
    injector.bindLazySingleton<GerenciaCustoController>(
        [](Injector& i) { return std::make_shared<GerenciaCustoController>(i.get<IEstoqueFinalizacaoEntradaService>()); });
}

std::vector<ModuleRoute> GerenciaCustoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        const QVariant v = a.data.value(QString::fromLatin1(GerenciaCustoRota::kEntrada));
        // value() gives a null pointer when the argument is absent or of another type, so both
        // cases end in the exception below and the page is not built without an entry.
        auto entrada = v.value<std::shared_ptr<EntradaStore>>();
        if (!entrada) throw AppException(QStringLiteral("Entrada não informada para a gerência de custo."));
        return new GerenciaCustoPage(a.injector->get<GerenciaCustoController>(), std::move(entrada));
    })};
}
