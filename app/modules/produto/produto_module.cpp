/*
 * Wires the product, group and unit screens: how the injector builds their services and which page
 * each route opens. The three modules each call bindsCatalogo() for the common services, then bind
 * their own list controller as a singleton, so a list page and the forms opened beside it work on
 * the same one. Route builders read typed arguments from RouteArgs, collect services from the
 * injector and return a new page. What the product form needs from the application state is held
 * by weak pointer and looked up on each call, so its callbacks fall back once that state is gone.
 */
#include "modules/produto/produto_module.h"

#include "modules/administrativo/fiscal/services/configuracao_fiscal_service.h"

#include <QPointer>
#include <QVariantList>

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/integracoes/delivery/submodules/ifood/services/sincronizacao_ifood.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/ponto_impressao_config/ponto_impressao_config_module.h"
#include "modules/produto/controllers/catalogo_cadastro_controllers.h"
#include "modules/produto/components/foto_produto/foto_produto_lista.h"
#include "modules/produto/components/produto_cadastro_simplificado/produto_cadastro_simplificado_controller.h"
#include "modules/produto/components/produto_cadastro_simplificado/produto_cadastro_simplificado_dialog.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_controller.h"
#include "modules/produto/pages/catalogo_pages.h"
#include "modules/produto/pages/produto_cadastro_page.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_page.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_composicao_service.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/module/router.h"

namespace {
// Gives null for an interface nobody bound, which makes a dependency optional. The services below
// call it when they are first built, so a sync service bound after that moment is not picked up by
// an existing singleton.
template <typename I>
std::shared_ptr<I> seLigado(Injector& i)
{
    return i.isBound<I>() ? i.get<I>() : nullptr;
}

// The stored type must be exactly T; QVariant's conversions are not tried. A number stored under a
// key read as QString gives nullopt, just as a missing key does, so a caller passing the wrong
// type gets the default behaviour and no error.
template <typename T>
std::optional<T> argumento(const RouteArgs& a, const QString& chave)
{
    const QVariant v = a.data.value(chave);
    if (v.metaType() != QMetaType::fromType<T>()) return std::nullopt;
    return v.value<T>();
}

// Returns an empty function when the sync interface is not bound, so the result has to be tested
// before it is called. Otherwise the function holds the target weakly and does nothing once it is
// gone. The caller's transaction is passed on unchanged.
ProdGrupoCadastroController::FilaIFood filaIFood(Injector& i)
{
    if (!i.isBound<ISincronizacaoIFood>()) return {};
    std::weak_ptr<ISincronizacaoIFood> app = i.get<ISincronizacaoIFood>();
    return [app](const QString& entidade, const QString& id, Transaction* txn) {
        if (auto a = app.lock()) a->gerarSincronizacaoIFood(entidade, id, txn);
    };
}
}  // namespace

// Arguments come by position in one list: the parent group first, then optionally the service to
// use. A list holding just the group takes the service from the injector; an empty or missing list
// also leaves the group at its default.
QWidget* paginaBuscaSubgrupo(const RouteArgs& a)
{
    const QVariantList lista = a.data.value(QStringLiteral("arguments")).toList();
    ProdGrupoDto grupo;
    std::shared_ptr<IProdGrupoService> service;
    if (lista.size() > 0 && lista[0].canConvert<ProdGrupoDto>()) grupo = lista[0].value<ProdGrupoDto>();
    // value() gives a null pointer when the entry holds another type, and the next check then
    // falls back to the injector.
    if (lista.size() > 1) service = lista[1].value<std::shared_ptr<IProdGrupoService>>();
    if (!service) service = a.injector->get<IProdGrupoService>();
    return catalogo_pages::listaSubgrupos(std::make_shared<ProdSubgrupoController>(service, grupo));
}

// The factories ask the injector for their dependencies when they run, not when they are bound.
// ProdComposicaoService, for example, needs IProdComplementoService at its first use.
void bindsCatalogo(Injector& injector)
{
    // Bound on its own, unlike the repositories created inside their services, because the product
    // service, the composition repository and the group form all take it.
    injector.bindLazySingleton<ProdutoRepositoryLocal>([] { return std::make_shared<ProdutoRepositoryLocal>(); });
    injector.bindLazySingleton<ProdutoService>([](Injector& i) {
        return std::make_shared<ProdutoService>(i.get<ProdutoRepositoryLocal>(), seLigado<IProdutoSincService>(i));
    });
    injector.bindLazySingleton<ProdGrupoService>([](Injector& i) {
        return std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>(), seLigado<IGrupoSincService>(i));
    });
    // The interface resolves to the concrete singleton. Building a second service here would give
    // callers of the two types separate instances; the unit and add-on interfaces follow the same
    // pattern.
    injector.bindLazySingleton<IProdGrupoService>([](Injector& i) { return i.get<ProdGrupoService>(); });
    injector.bindLazySingleton<ProdUnidadeService>([](Injector& i) {
        return std::make_shared<ProdUnidadeService>(std::make_shared<ProdUnidadeRepositoryLocal>(), seLigado<IUnidadeSincService>(i));
    });
    injector.bindLazySingleton<IProdUnidadeService>([](Injector& i) { return i.get<ProdUnidadeService>(); });
    injector.bindLazySingleton<ProdFotoService>([](Injector& i) {
        return std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>(), seLigado<IProdFotoSincService>(i));
    });
    injector.bindLazySingleton<ProdComplementoService>([](Injector& i) {
        return std::make_shared<ProdComplementoService>(std::make_shared<ProdComplementoRepositoryLocal>(),
                                                        seLigado<IComplementoSincService>(i));
    });
    injector.bindLazySingleton<IProdComplementoService>([](Injector& i) { return i.get<ProdComplementoService>(); });
    injector.bindLazySingleton<ProdComplementoItemService>([](Injector& i) {
        return std::make_shared<ProdComplementoItemService>(std::make_shared<ProdComplementoItemRepositoryLocal>(),
                                                            seLigado<IComplementoItemSincService>(i));
    });
    injector.bindLazySingleton<ProdComposicaoItemService>([](Injector& i) {
        return std::make_shared<ProdComposicaoItemService>(
            std::make_shared<ProdComposicaoItemRepositoryLocal>(i.get<ProdutoRepositoryLocal>()),
            seLigado<IProdComposicaoItemSincService>(i));
    });
    injector.bindLazySingleton<ProdComposicaoService>(
        [](Injector& i) { return std::make_shared<ProdComposicaoService>(i.get<IProdComplementoService>()); });
    // Bound under the interface alone, so it must be requested as IProdAjusteEstoqueService and
    // not by its concrete class.
    injector.bindLazySingleton<IProdAjusteEstoqueService>(
        [] { return std::make_shared<ProdAjusteEstoqueService>(std::make_shared<ProdAjusteEstoqueRepositoryLocal>()); });
}

void ProdutoModule::binds(Injector& injector)
{
    bindsCatalogo(injector);
    // Shared on purpose: the main list page, the full form and the simplified form receive this
    // same controller. Code that needs a list with its own state clones it, as the product form
    // does for its lookup.
    injector.bindLazySingleton<ProdutoBuscaController>(
        [](Injector& i) { return std::make_shared<ProdutoBuscaController>(i.get<ProdutoService>(), i.get<Router>()); });
    // One per opening: each page or dialog starts clean.
    injector.bindFactory<ProdutoSelecionarController>(
        [](Injector& i) { return std::make_shared<ProdutoSelecionarController>(i.get<ProdutoService>()); });
    // The controller is new on each request, but what goes into it is shared: the services and the
    // list controller are the singletons bound above.
    injector.bindFactory<ProdutoCadastroSimplificadoController>([](Injector& i) {
        ProdutoCadastroSimplificadoController::Servicos s;
        s.produto = i.get<ProdutoService>();
        s.unidade = i.get<ProdUnidadeService>();
        s.grupo = i.get<ProdGrupoService>();
        s.foto = i.get<ProdFotoService>();
        s.lista = i.get<ProdutoBuscaController>();
        return std::make_shared<ProdutoCadastroSimplificadoController>(s);
    });
    // Tests give the editor their own file picker.
    injector.bindFactory<CropImageController>(
        [](Injector& i) { return std::make_shared<CropImageController>(seLigado<IImagemFilePicker>(i)); });
}

namespace {
// The list rows show each product's main photo.
QWidget* comFotos(QWidget* pagina, Injector& injector)
{
    // The photo callback belongs to the page, so it holds the service weakly; lock() gives null
    // once the service has been released.
    std::weak_ptr<ProdFotoService> fotos = injector.get<ProdFotoService>();
    // The page arrives as a plain QWidget, and the cast recovers the list type that the photo hook
    // takes.
    mostrarFotosNaLista(dynamic_cast<DefaultList<ProdutoDto>*>(pagina), [fotos] { return fotos.lock(); });
    return pagina;
}

// Both arguments are optional: without them the page opens with a default dto and an empty onSave.
QWidget* paginaSelecionar(const RouteArgs& a)
{
    Injector* injector = a.injector;
    const ProdutoSelecionarDto dto = argumento<ProdutoSelecionarDto>(a, QStringLiteral("dto")).value_or(ProdutoSelecionarDto{});
    const ProdutoSelecionarOnSave onSave =
        argumento<ProdutoSelecionarOnSave>(a, QStringLiteral("onSave")).value_or(ProdutoSelecionarOnSave{});
    auto controller = injector->get<ProdutoSelecionarController>();
    auto* page = new ProdutoSelecionarPage(dto, onSave, controller);
    QPointer<ProdutoSelecionarPage> contexto(page);
    // The page owns neither the controller nor this callback, so it is watched through a QPointer.
    // The injector is a raw pointer and must outlive the callback. Captures live in the closure
    // and not in the coroutine frame, so keep their use ahead of the co_await.
    controller->cadastroRapido = [contexto, injector](const ProdutoDto& base) -> QCoro::Task<std::optional<ProdutoDto>> {
        if (!contexto) co_return std::nullopt;
        // The factory binding gives a new controller per call, so a second quick registration does
        // not start with the first one's data.
        auto c = injector->get<ProdutoCadastroSimplificadoController>();
        co_return co_await ProdutoCadastroSimplificadoDialog::show(contexto, base, c);
    };
    return page;
}
}  // namespace

std::vector<ModuleRoute> ProdutoModule::routes() const
{
    // Serves both "adicionar" and "atualizar". The route name plays no part: a "produto" argument
    // of the right type opens that product, and its absence starts a new one.
    auto cadastro = [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        ProdutoCadastroController::Servicos s;
        s.produto = i.get<ProdutoService>();
        s.ajusteEstoque = i.get<IProdAjusteEstoqueService>();
        s.grupo = i.get<ProdGrupoService>();
        s.unidade = i.get<ProdUnidadeService>();
        s.foto = i.get<ProdFotoService>();
        s.composicao = i.get<ProdComposicaoItemService>();
        s.complemento = i.get<ProdComplementoService>();
        s.lista = i.get<ProdutoBuscaController>();
        std::shared_ptr<IDadosEmpresaService> empresa = seLigado<IDadosEmpresaService>(i);
        std::weak_ptr<IEmpresaAtual> empresaAtual;
        std::weak_ptr<IEstadoAplicacao> app;
        // One check covers two lookups: wherever IEstadoAplicacao is bound, IEmpresaAtual must be
        // bound as well.
        if (i.isBound<IEstadoAplicacao>()) {
            empresaAtual = i.get<IEmpresaAtual>();
            app = i.get<IEstadoAplicacao>();
        }
        // The company service, when bound, has the final word, and the current company is not
        // consulted even if the service finds nothing. The service is captured by shared pointer,
        // so it lives as long as this callback; the current company is not kept alive.
        s.dadosEmpresa = [empresa, empresaAtual]() -> std::optional<DadosEmpresaDto> {
            if (empresa) return empresa->getFirst();
            if (auto a = empresaAtual.lock()) return a->dadosEmpresa.peek();
            return std::nullopt;
        };
        auto fila = filaIFood(i);
        // The member is assigned only when there is a real function, so without the sync interface
        // it keeps its default.
        if (fila) s.filaIFood = fila;
        // While the application state is alive its answer is returned as it is, even when empty.
        // The direct read through a new service happens only when that state is absent.
        s.configFiscal = [app]() -> std::optional<ConfiguracaoFiscalDto> {
            if (auto a = app.lock()) return a->config.configFiscal();
            return ConfiguracaoFiscalService().getFirst();
        };
        s.configPlataformas = [] { return lerConfigPlataformasProduto(); };
        s.tutorialCadastroAutomaticoConcluido = [app] {
            auto a = app.lock();
            const std::optional<AppConfigDto> config = a ? a->config.appConfig() : std::nullopt;
            // Without the settings record the tutorial is not pressed on the user.
            return !config || config->tutorialCadastroAutomaticoProduto;
        };
        // Changes a copy of the settings record and hands the whole record back. Reading it at
        // this moment, and not when the form opened, keeps other settings changed in between from
        // being overwritten with old values. Without a record nothing is saved.
        s.concluirTutorialCadastroAutomatico = [app] {
            auto a = app.lock();
            std::optional<AppConfigDto> config = a ? a->config.appConfig() : std::nullopt;
            if (!config) return;
            config->tutorialCadastroAutomaticoProduto = true;
            a->updateConfig(*config);
        };
        auto controller = std::make_shared<ProdutoCadastroController>(s);
        // The "controller" entry set below is read by the "buscar" route through argumento(),
        // which demands the exact type. If the clone were stored as anything but
        // std::shared_ptr<ProdutoBuscaController>, the lookup would quietly use the shared list
        // instead.
        controller->rotaBuscaProduto = QStringLiteral("/produto/buscar");
        // The lookup lists on a copy: the bound list keeps serving the main list page.
        controller->argumentosBuscaProduto[QStringLiteral("controller")] =
            QVariant::fromValue(i.get<ProdutoBuscaController>()->clone());
        // The same dto is used twice: as the source of the editable store and, in
        // registroAbertura, as the record as it stood on opening.
        if (auto dto = argumento<ProdutoDto>(a, QStringLiteral("produto"))) {
            controller->produto = ProdutoStoreFactory::fromDto(*dto);
            controller->registroAbertura = *dto;
        }
        return new ProdutoCadastroPage(controller);
    };
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) {
                               return comFotos(catalogo_pages::listaProdutos(a.injector->get<ProdutoBuscaController>(), false, true),
                                               *a.injector);
                           }),
        ModuleRoute::child(QStringLiteral("buscar"),
                           [](const RouteArgs& a) {
                               // The button is shown unless the caller passes false. An absent
                               // value is an invalid QVariant whose toBool() is false, so validity
                               // is tested first.
                               const QVariant fab = a.data.value(QStringLiteral("visibilityFloatActionButton"));
                               auto dado = argumento<std::shared_ptr<ProdutoBuscaController>>(a, QStringLiteral("controller"));
                               // Two cases lead to the shared list: no controller argument, and
                               // one that holds a null pointer.
                               auto lista = dado && *dado ? *dado : a.injector->get<ProdutoBuscaController>();
                               // "info": {"title", "text"}, the line shown above the items.
                               std::optional<DefaultListInfo> info;
                               // A missing or empty map shows no line. A map with just a title
                               // still makes one, with empty text.
                               if (const QVariantMap m = a.data.value(QStringLiteral("info")).toMap(); !m.isEmpty())
                                   info = DefaultListInfo{m.value(QStringLiteral("title")).toString(), m.value(QStringLiteral("text")).toString()};
                               return comFotos(catalogo_pages::listaProdutos(lista, true, !fab.isValid() || fab.toBool(), std::move(info)),
                                               *a.injector);
                           }),
        ModuleRoute::child(QStringLiteral("adicionar"), cadastro),
        ModuleRoute::child(QStringLiteral("atualizar"), cadastro),
        ModuleRoute::child(QStringLiteral("selecionar"), paginaSelecionar),
        CropImageWidget::route(),
        ModuleRoute::nested(QStringLiteral("ponto_impressao_config"),
                            [] { return std::make_shared<PontoImpressaoConfigModule>(QStringLiteral("/produto/ponto_impressao_config")); }),
        ModuleRoute::child(QStringLiteral("buscar_subgrupo"), paginaBuscaSubgrupo),
    };
}

void ProdGrupoModule::binds(Injector& injector)
{
    bindsCatalogo(injector);
    // The list routes and the form below both request this singleton, so the form works with the
    // same controller as the list on screen.
    injector.bindLazySingleton<ProdGrupoController>(
        [](Injector& i) { return std::make_shared<ProdGrupoController>(i.get<ProdGrupoService>(), i.get<Router>()); });
}

std::vector<ModuleRoute> ProdGrupoModule::routes() const
{
    // Used for adding and for updating. Here the dto goes to the page and not into the controller,
    // and nullopt means a new group. The queue function may be empty when no sync interface is
    // bound.
    auto cadastro = [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        auto controller = std::make_shared<ProdGrupoCadastroController>(i.get<ProdGrupoService>(), i.get<ProdGrupoController>(),
                                                                        i.get<ProdutoRepositoryLocal>(), filaIFood(i));
        return new ProdGrupoCadastroPage(controller, argumento<ProdGrupoDto>(a, QStringLiteral("dto")));
    };
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) { return catalogo_pages::listaGrupos(a.injector->get<ProdGrupoController>(), false); }),
        ModuleRoute::child(QStringLiteral("buscar"),
                           [](const RouteArgs& a) { return catalogo_pages::listaGrupos(a.injector->get<ProdGrupoController>(), true); }),
        ModuleRoute::child(QStringLiteral("adicionar"), cadastro),
        ModuleRoute::child(QStringLiteral("atualizar"), cadastro),
    };
}

void ProdUnidadeModule::binds(Injector& injector)
{
    bindsCatalogo(injector);
    // As with groups, one controller is shared by the unit list and the unit form.
    injector.bindLazySingleton<ProdUnidadeController>(
        [](Injector& i) { return std::make_shared<ProdUnidadeController>(i.get<ProdUnidadeService>(), i.get<Router>()); });
}

std::vector<ModuleRoute> ProdUnidadeModule::routes() const
{
    // Follows the group form's pattern, with "dto" absent for a new unit, but needs neither the
    // product repository nor the sync queue.
    auto cadastro = [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        auto controller = std::make_shared<ProdUnidadeCadastroController>(i.get<ProdUnidadeService>(), i.get<ProdUnidadeController>());
        return new ProdUnidadeCadastroPage(controller, argumento<ProdUnidadeDto>(a, QStringLiteral("dto")));
    };
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) { return catalogo_pages::listaUnidades(a.injector->get<ProdUnidadeController>(), false); }),
        ModuleRoute::child(QStringLiteral("buscar"),
                           [](const RouteArgs& a) { return catalogo_pages::listaUnidades(a.injector->get<ProdUnidadeController>(), true); }),
        ModuleRoute::child(QStringLiteral("adicionar"), cadastro),
        ModuleRoute::child(QStringLiteral("atualizar"), cadastro),
    };
}
