/*
 * Wires the stock count area: its repository, service and list controller as lazy singletons, and
 * the routes of the list, the editor and the pages opened from it. The editor's controller is not
 * a singleton itself; it sits in a bound holder that opening the editor refills. The breakage and
 * uncounted-items pages then take the controller from that holder, which is how they work on the
 * count being edited. The editor must therefore be opened before them if they are to see its
 * count.
 */
#include "modules/estoque/submodules/balanco_estoque/balanco_estoque_module.h"

#include "modules/estoque/submodules/balanco_estoque/pages/busca/balanco_estoque_busca_controller.h"
#include "modules/estoque/submodules/balanco_estoque/pages/busca/balanco_estoque_busca_page.h"
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/adicionar_item_balanco_estoque_widget.h"
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/balanco_estoque_cadastro_controller.h"
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/balanco_estoque_cadastro_page.h"
#include "modules/estoque/submodules/balanco_estoque/pages/quebra/balanco_estoque_quebra_page.h"
#include "modules/estoque/submodules/balanco_estoque/pages/sem_contagem/balanco_estoque_sem_contagem_controller.h"
#include "modules/estoque/submodules/balanco_estoque/pages/sem_contagem/balanco_estoque_sem_contagem_page.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_service.h"
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_sinc_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/i_produto_sinc_services.h"
#include "modules/produto/pages/grupo_selecionar/prod_grupo_selecionar_controller.h"
#include "modules/produto/pages/grupo_selecionar/prod_grupo_selecionar_page.h"
#include "modules/produto/produto_module.h"
#include "modules/produto/services/i_prod_grupo_service.h"
#include "modules/produto/services/produto_service.h"
#include "shared/module/router.h"

namespace {

// The editor's controller of the current opening: each opening of the editor makes a new one,
// and the pages opened above it work on the same.
struct BalancoEstoqueCadastroAtual {
    // Null until the editor, or one of the pages above it, is first opened.
    std::shared_ptr<BalancoEstoqueCadastroController> controller;
};

// Embedded beside the items, or opened over the window (then nothing is embedded).
QWidget* painelDeEntrada(std::shared_ptr<BalancoEstoqueCadastroController> controller, bool emDialogo, QWidget* contexto)
{
    // The page receives this function as a callback, so it gets its entry panel without creating
    // the widget itself.
    if (!emDialogo) return new AdicionarItemBalancoEstoqueWidget(std::move(controller), false);
    // The dialog runs detached: this returns at once, and the null result tells the caller that
    // there is nothing to place in its layout.
    detach(AdicionarItemBalancoEstoqueWidget::show(contexto, std::move(controller)));
    return nullptr;
}

// Serves both "adicionar" and "atualizar"; the two differ only in the arguments the caller passes.
QWidget* abrirCadastro(const RouteArgs& a)
{
    Injector& i = *a.injector;
    auto atual = i.get<BalancoEstoqueCadastroAtual>();
    // Replaces the controller of the previous opening, so no editing state carries over. The
    // holder drops only its own reference; whoever still shares the old controller keeps it alive.
    atual->controller = std::make_shared<BalancoEstoqueCadastroController>(i.get<IBalancoEstoqueService>());
    // A missing "balanco" argument, or one of another type, converts to a null pointer, which is
    // passed on to the page.
    std::shared_ptr<BalancoEstoqueStore> balanco = a.data.value(QStringLiteral("balanco")).value<std::shared_ptr<BalancoEstoqueStore>>();
    return new BalancoEstoqueCadastroPage(atual->controller, std::move(balanco), &painelDeEntrada);
}

std::shared_ptr<BalancoEstoqueCadastroController> cadastroAtual(Injector& i)
{
    auto atual = i.get<BalancoEstoqueCadastroAtual>();
    // Covers a page reached before any editor opening. The new controller is kept in the holder,
    // so later calls get the same one until the editor is opened again.
    if (!atual->controller) atual->controller = std::make_shared<BalancoEstoqueCadastroController>(i.get<IBalancoEstoqueService>());
    return atual->controller;
}

// The group checklist of the count; each opening gets a fresh controller.
QWidget* selecionarGrupos(const RouteArgs& a)
{
    // The callbacks travel in the route arguments next to the data. An absent entry yields a
    // default-constructed value, not an error.
    const GrupoSelecionarDto dto = a.data.value(QStringLiteral("dto")).value<GrupoSelecionarDto>();
    const GrupoSelecionarOnSave onSave = a.data.value(QStringLiteral("onSave")).value<GrupoSelecionarOnSave>();
    const GrupoSelecionarOnValidate onValidate = a.data.value(QStringLiteral("onValidate")).value<GrupoSelecionarOnValidate>();
    auto controller = std::make_shared<ProdGrupoSelecionarController>(a.injector->get<IProdGrupoService>());
    return new ProdGrupoSelecionarPage(dto, onSave, onValidate, std::move(controller));
}

}  // namespace

void BalancoEstoqueModule::binds(Injector& injector)
{
    bindsCatalogo(injector);
    // Must stay a singleton: the editor and the pages above it find the same controller only
    // because they resolve the same holder.
    injector.bindLazySingleton<BalancoEstoqueCadastroAtual>([] { return std::make_shared<BalancoEstoqueCadastroAtual>(); });
    injector.bindLazySingleton<IBalancoEstoqueRepositoryLocal>([] { return std::make_shared<BalancoEstoqueRepositoryLocal>(); });
    injector.bindLazySingleton<IBalancoEstoqueService>([](Injector& i) {
        // Products are only read here: their sync service matters to no write of this module.
        auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(),
                                                         i.isBound<IProdutoSincService>() ? i.get<IProdutoSincService>() : nullptr);
        // An adjustment repository that is already bound is reused; otherwise a local one is
        // created for this service alone. The count's own sync service has no such fallback and is
        // requested without a test.
        std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes = i.isBound<IProdAjusteEstoqueRepositoryLocal>()
                                                                         ? i.get<IProdAjusteEstoqueRepositoryLocal>()
                                                                         : std::make_shared<ProdAjusteEstoqueRepositoryLocal>();
        return std::make_shared<BalancoEstoqueService>(i.get<IBalancoEstoqueRepositoryLocal>(), std::move(produtos), std::move(ajustes),
                                                       i.get<IBalancoEstoqueSincService>());
    });
    injector.bindLazySingleton<BalancoEstoqueBuscaController>([](Injector& i) {
        // The controller's callback holds the router weakly, so this singleton does not extend the
        // router's life.
        std::weak_ptr<Router> router = i.get<Router>();
        return std::make_shared<BalancoEstoqueBuscaController>(
            i.get<IBalancoEstoqueService>(), [router](const QString& rota, const QVariantMap& args) -> QCoro::Task<QVariant> {
                auto r = router.lock();
                // With the router gone, the caller gets an invalid QVariant, as if the page had
                // closed without an answer.
                if (!r) co_return QVariant();
                QCoro::Task<QVariant> aberta = r->push(rota, args);
                // Passes the opened page's answer back to the list controller, which the stock
                // hub's own open action discards.
                co_return co_await std::move(aberta);
            });
    });
}

std::vector<ModuleRoute> BalancoEstoqueModule::routes() const
{
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) { return new BalancoEstoqueBuscaPage(a.injector->get<BalancoEstoqueBuscaController>()); }),
        ModuleRoute::child(QStringLiteral("adicionar"), &abrirCadastro),
        ModuleRoute::child(QStringLiteral("atualizar"), &abrirCadastro),
        ModuleRoute::child(QStringLiteral("selecionar"), &selecionarGrupos),
        ModuleRoute::child(QStringLiteral("balanco_estoque_quebra_estoque"),
                           [](const RouteArgs& a) { return new BalancoEstoqueQuebraPage(cadastroAtual(*a.injector)); }),
        ModuleRoute::child(QStringLiteral("balanco_estoque_sem_contagem_estoque"), [](const RouteArgs& a) {
            // Two controllers meet here: a fresh one for the page's own list, and the editor's
            // shared one for the count it belongs to.
            return new BalancoEstoqueSemContagemPage(
                std::make_shared<BalancoEstoqueSemContagemController>(a.injector->get<IBalancoEstoqueService>()), cadastroAtual(*a.injector));
        }),
    };
}
