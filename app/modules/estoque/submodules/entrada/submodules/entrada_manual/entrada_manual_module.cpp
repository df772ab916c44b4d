/*
 * Wires the manual entry screens together: which objects are shared, which are made anew, and
 * which page answers each route. The list controller is a single shared object, while services,
 * registration controllers and product dialogs are created per request. That sharing is how a
 * finished registration updates the list without a new read. New and stored entries open the same
 * page, told apart only by the presence of an id in the route data.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/entrada_manual_module.h"

#include "modules/estoque/submodules/entrada/entrada_export_module.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/services/entrada_sinc_service.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/components/cadastro_produto_entrada_manual_dialog.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/cadastro_produto_entrada_manual_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/entrada_manual_busca_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/entrada_manual_cadastro_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/pages/entrada_manual_busca_page.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/pages/entrada_manual_cadastro_page.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/services/entrada_manual_service.h"
#include "modules/estoque/submodules/gerencia_custo/gerencia_custo_module.h"
#include "modules/produto/produto_module.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/services/produto_service.h"

std::vector<std::shared_ptr<Module>> EntradaManualModule::imports() const { return {std::make_shared<EntradaExportModule>()}; }

void EntradaManualModule::binds(Injector& injector)
{
    // The catalogue services the quick registration saves through.
    bindsCatalogo(injector);
    // A new service per request: the list and the registration each own their product list.
    injector.bindFactory<IEntradaManualService>([](Injector& i) {
        // A repository already bound is preferred; without a binding, one is created for this
        // service alone.
        auto ajustes = i.isBound<IProdAjusteEstoqueRepositoryLocal>() ? i.get<IProdAjusteEstoqueRepositoryLocal>()
                                                                       : std::make_shared<ProdAjusteEstoqueRepositoryLocal>();
        return std::make_shared<EntradaManualService>(i.get<IEntradaRepositoryLocal>(), i.get<ProdutoRepositoryLocal>(), std::move(ajustes),
                                                      i.get<IEntradaSincService>());
    });
    // It has to stay a singleton: the list page and the registration controllers must receive the
    // same object, or changes notified by a registration would land in a list nobody sees. Being
    // lazy, it is built at the first request and keeps the service it got then.
    injector.bindLazySingleton<EntradaManualBuscaController>(
        [](Injector& i) { return std::make_shared<EntradaManualBuscaController>(i.get<IEntradaManualService>()); });
    // Made per page: closing the registration discards its entry and product list.
    injector.bindFactory<EntradaManualCadastroController>([](Injector& i) {
        // Receives a service of its own but the shared list controller. The supplier lookup is
        // left out, so the default search page is used.
        return std::make_shared<EntradaManualCadastroController>(i.get<IEntradaManualService>(), i.get<EntradaManualBuscaController>());
    });
    // Per dialog: every opening starts with a new product.
    injector.bindFactory<CadastroProdutoEntradaManualController>([](Injector& i) {
        // No lookups are passed, so the controller's constructor fills in all three default pages.
        return std::make_shared<CadastroProdutoEntradaManualController>(i.get<IProdUnidadeService>(), i.get<IProdGrupoService>(),
                                                                        i.get<ProdutoService>());
    });
}

std::vector<ModuleRoute> EntradaManualModule::routes() const
{
    // One builder serves both "/adicionar" and "/atualizar". The path itself is not looked at; the
    // route data decides.
    auto cadastro = [](const RouteArgs& a) -> QWidget* {
        Injector* injector = a.injector;
        std::optional<QString> id;
        // The list opens "./adicionar" with no data, which leaves `id` empty and gives a new
        // entry, and "./atualizar" with {"id": ...}, which loads that entry. A null value counts
        // as absent.
        if (const QVariant v = a.data.value(QStringLiteral("id")); v.isValid() && !v.isNull()) id = v.toString();
        // The page keeps this function, and the function keeps the injector as a plain pointer, so
        // the injector must outlive the page. The controller is requested inside the function, not
        // outside it, so that each opening gets a fresh one.
        AdicionarItemEntradaManualWidget::CadastrarProduto cadastrar = [injector](QWidget* context, QString texto, bool telaCheia,
                                                                                   QString custo, QString quantidade) {
            return CadastroProdutoEntradaManualDialog::show(context, injector->get<CadastroProdutoEntradaManualController>(), texto,
                                                            telaCheia, custo, quantidade);
        };
        return new EntradaManualCadastroPage(injector->get<EntradaManualCadastroController>(), id, std::move(cadastrar));
    };
    // Other code opens these by relative path, so a renamed route must be changed there too: the
    // list page uses "./adicionar" and "./atualizar", and the product controller's default
    // subgroup lookup uses "./buscar_subgrupo".
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) { return new EntradaManualBuscaPage(a.injector->get<EntradaManualBuscaController>()); }),
        ModuleRoute::child(QStringLiteral("/adicionar"), cadastro),
        ModuleRoute::child(QStringLiteral("/atualizar"), cadastro),
        ModuleRoute::child(QStringLiteral("/buscar_subgrupo"), paginaBuscaSubgrupo),
        ModuleRoute::nested(QStringLiteral("/gerencia_custo"), [] { return std::make_shared<GerenciaCustoModule>(); }),
    };
}
