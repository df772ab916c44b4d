/*
 * Wires the invoice entry: binds() registers how its repositories, services and controllers are
 * made, and routes() maps the paths that open its screens. The products page gets one shared list
 * controller plus a function that makes a new panel controller on each call. Panel controllers
 * receive a callback into the router, through which they open other screens and wait for the
 * answer. Arguments reach the routes as loosely typed values, so the builders convert them and
 * fall back when one is absent.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/entrada_nota_fiscal_compra_module.h"

#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produto_nota_fiscal_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produtos_nota_fiscal_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/pages/produtos_nota_fiscal_page.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/services/entrada_nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_service.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_sinc_service.h"
#include "modules/estoque/submodules/gerencia_custo/gerencia_custo_module.h"
#include "modules/estoque/submodules/nota_fiscal_compra/nota_fiscal_compra_module.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/produto/pages/catalogo_pages.h"
#include "modules/produto/controllers/catalogo_list_controllers.h"
#include "modules/produto/produto_module.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/i_prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "shared/module/router.h"

std::vector<std::shared_ptr<Module>> EntradaNotaFiscalCompraModule::imports() const
{
    return {std::make_shared<NotaFiscalCompraExportModule>()};
}

void EntradaNotaFiscalCompraModule::binds(Injector& injector)
{
    bindsCatalogo(injector);
    injector.bindLazySingleton<IProdutoFornecedorRepositoryLocal>([] { return std::make_shared<ProdutoFornecedorRepositoryLocal>(); });
    injector.bindLazySingleton<IProdutoFornecedorService>(
        [](Injector& i) { return std::make_shared<ProdutoFornecedorService>(i.get<IProdutoFornecedorRepositoryLocal>()); });
    // The dependencies are resolved when the service is first asked for, not while binding, so
    // they may be registered later than this line. The supplier-product repository is the same
    // instance that IProdutoFornecedorService uses.
    injector.bindLazySingleton<IEntradaNotaFiscalCompraService>([](Injector& i) {
        return std::make_shared<EntradaNotaFiscalCompraService>(i.get<IEntradaRepositoryLocal>(), i.get<ProdutoRepositoryLocal>(),
                                                                i.get<IProdutoFornecedorRepositoryLocal>(),
                                                                i.get<IProdutoFornecedorSincService>());
    });
    injector.bindLazySingleton<ProdutosNotaFiscalController>([](Injector& i) {
        return std::make_shared<ProdutosNotaFiscalController>(i.get<IEntradaNotaFiscalCompraService>(), i.get<INotaFiscalCompraService>());
    });
    // A new one for every panel: a panel never sees what the one before it held.
    injector.bindFactory<ProdutoNotaFiscalController>([](Injector& i) {
        // A router is optional: without one the controller is still made, and its callback answers
        // with an empty QVariant.
        Router* router = i.isBound<Router>() ? i.get<Router>().get() : nullptr;
        // The callback does not own the router. QPointer turns null when the router is destroyed,
        // so a controller that lives longer does not call through a dangling pointer.
        QPointer<Router> r(router);
        return std::make_shared<ProdutoNotaFiscalController>(
            i.get<IEntradaNotaFiscalCompraService>(), i.get<IProdUnidadeService>(), i.get<IProdGrupoService>(),
            i.get<IProdutoFornecedorService>(), [r](const QString& rota, const QVariantMap& args) -> QCoro::Task<QVariant> {
                if (!r) co_return QVariant();
                // The captured pointer is read before the wait and not after it, so the router may
                // go away while the pushed route is open.
                QCoro::Task<QVariant> aberta = r->push(rota, args);
                const QVariant v = co_await std::move(aberta);
                co_return v;
            });
    });
}

std::vector<ModuleRoute> EntradaNotaFiscalCompraModule::routes() const
{
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) -> QWidget* {
                               // A missing argument converts to an empty text, so the page is
                               // built even then, with an empty invoice id.
                               const QString id = a.data.value(QStringLiteral("arguments")).toString();
                               // The page receives a function instead of a controller, since each
                               // panel needs its own: every call reaches the factory binding
                               // above. The injector handle is captured by copy because the
                               // RouteArgs belong to this call.
                               return new ProdutosNotaFiscalPage(a.injector->get<ProdutosNotaFiscalController>(), id,
                                                                 [inj = a.injector] { return inj->get<ProdutoNotaFiscalController>(); });
                           }),
        ModuleRoute::child(QStringLiteral("buscar_subgrupo"),
                           [](const RouteArgs& a) {
                               // Expected order in the list: the group first, then the service to
                               // search with. Either may be absent.
                               const QVariantList lista = a.data.value(QStringLiteral("arguments")).toList();
                               ProdGrupoDto grupo;
                               std::shared_ptr<IProdGrupoService> service;
                               // Without a usable group the lookup opens with a default
                               // ProdGrupoDto.
                               if (lista.size() > 0 && lista[0].canConvert<ProdGrupoDto>()) grupo = lista[0].value<ProdGrupoDto>();
                               // A value of another type converts to a null pointer, which the
                               // next line replaces with the injector's service.
                               if (lista.size() > 1) service = lista[1].value<std::shared_ptr<IProdGrupoService>>();
                               if (!service) service = a.injector->get<IProdGrupoService>();
                               return catalogo_pages::listaSubgrupos(std::make_shared<ProdSubgrupoController>(service, grupo));
                           }),
        ModuleRoute::nested(QStringLiteral("gerencia_custo"), [] { return std::make_shared<GerenciaCustoModule>(); }),
    };
}
