/*
 * Builds the three screens that look back at the point of sale's activity: binds() says how their
 * controllers are made, and routes() makes the widgets and hands them those controllers from the
 * injector. The controllers and pages reach other parts of the program mostly through callbacks
 * filled in here. A service that may be absent is looked up through seHouverListagem(), and its
 * absence leaves a null pointer, an empty function or a default. The company data, the sale
 * controller and the router are captured weakly, so these callbacks do not keep them alive.
 */
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_module.h"

#include "modules/coleta_dados/coleta_dados_util.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_page.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_pedidos_cliente/pdv_listagem_pedidos_cliente_controller.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_pedidos_cliente/pdv_listagem_pedidos_cliente_page.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_controller.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/classes/background.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/module/router.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

// Asks isBound() before get(), so an interface nobody registered comes back as null and the caller
// can go on without it. Use plain get() for what a screen cannot work without.
template <typename I>
std::shared_ptr<I> seHouverListagem(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

// The returned function reads the company data at each call, so a later change is seen. A null app
// is accepted: the weak pointer then never locks and the function answers nullopt, which is why
// callers pass the lookup's result unchecked.
std::function<std::optional<DadosEmpresaDto>()> dadosEmpresaListagem(const std::shared_ptr<IEmpresaAtual>& app)
{
    std::weak_ptr<IEmpresaAtual> fraco = app;
    return [fraco]() -> std::optional<DadosEmpresaDto> {
        auto a = fraco.lock();
        return a ? a->dadosEmpresa.peek() : std::nullopt;
    };
}

// Gives an empty function when no Router is bound, so whoever receives it must test it before
// calling.
std::function<QCoro::Task<void>(QString)> abrirResumoListagem(Injector& inj, bool podeExibirMenu)
{
    if (!inj.isBound<Router>()) return {};
    std::weak_ptr<Router> router = inj.get<Router>();
    // The captures live in the function object, not in the coroutine's frame. They are therefore
    // read before the co_await, and the router is held by the local r; code added after the wait
    // should use locals only.
    return [router, podeExibirMenu](QString idVenda) -> QCoro::Task<void> {
        auto r = router.lock();
        if (!r) co_return;
        QVariantMap args{{QStringLiteral("idVenda"), idVenda}};
        // The key is sent only to turn the menu off. With podeExibirMenu true the route receives
        // just idVenda and falls back on its own default.
        if (!podeExibirMenu) args.insert(QStringLiteral("podeExibirMenu"), false);
        QCoro::Task<QVariant> aberta = r->push(QStringLiteral("/pdv/pdv_venda_resumo"), args);
        co_await std::move(aberta);
    };
}

}  // namespace

void PdvListagemModule::binds(Injector& i)
{
    // Registered only if nothing is bound yet, so an existing binding is not replaced. The cash
    // movements controller below fetches both with a plain get() and relies on these two lines.
    if (!i.isBound<SangriaService>()) i.bindLazySingleton<SangriaService>([] { return std::make_shared<SangriaService>(); });
    if (!i.isBound<SuprimentoService>()) i.bindLazySingleton<SuprimentoService>([] { return std::make_shared<SuprimentoService>(); });
    // The factory runs when the controller is first asked for, not here, so IVendaService has to
    // be bound by that moment and not necessarily before binds().
    i.bindLazySingleton<PdvListagemController>([](Injector& inj) {
        PdvListagemController::Ambiente a;
        a.dadosEmpresa = dadosEmpresaListagem(seHouverListagem<IEmpresaAtual>(inj));
        // The shared pointer is captured by value, so the service lives at least as long as this
        // callback. Without the service the callback stays empty.
        if (auto config = seHouverListagem<IConfigComprovantesService>(inj)) a.configComprovantes = [config] { return config->getConfig(); };
        a.emSegundoPlano = [](std::function<std::vector<VendaSimpleDto>()> consulta) { return Background::run(std::move(consulta)); };
        return std::make_shared<PdvListagemController>(inj.get<IVendaService>(), std::move(a));
    });
    // The repositories are created inside the callbacks, one per call, so the controller keeps no
    // repository between reads.
    i.bindLazySingleton<PdvListagemPedidosClienteController>([](Injector& inj) {
        PdvListagemPedidosClienteController::Servicos s;
        s.vendasPorCliente = [](const QString& idCliente) { return VendaRepositoryLocal().getVendasPorCliente(idCliente); };
        s.produtos = [] { return ProdutoRepositoryLocal().getFull(); };
        s.complementoPorId = [](const QString& id) { return ProdComplementoRepositoryLocal().getById(id); };
        std::weak_ptr<PdvController> pdv = seHouverListagem<PdvController>(inj);
        // Asked at each call, so a change of the setting is picked up while the screen is open.
        // With no sale controller the answer is false and stock is not checked.
        s.apenasProdutosComEstoque = [pdv] {
            auto c = pdv.lock();
            return c && c->apenasProdutosComEstoque;
        };
        s.recalcularItensMultissabor = [pdv](VendaItemComposicaoStore& composicao) {
            if (auto c = pdv.lock()) c->recalcularItensMultissabor(composicao);
        };
        s.abrirResumo = abrirResumoListagem(inj, false);
        s.coletaDados = [](const VendaDto& copiada) { ColetaDadosUtil::vendaCopiada(copiada); };
        return std::make_shared<PdvListagemPedidosClienteController>(std::move(s));
    });
    i.bindLazySingleton<PdvListagemSangriaSuprimentoController>([](Injector& inj) {
        PdvListagemSangriaSuprimentoController::Servicos s;
        s.sangrias = inj.get<SangriaService>();
        s.suprimentos = inj.get<SuprimentoService>();
        s.fechamentoCaixa = seHouverListagem<IFechamentoCaixaService>(inj);
        // The cash closing service gets a fallback, so the controller receives one even when none
        // is bound. The two receipt services below have no such fallback and may be null.
        if (!s.fechamentoCaixa) s.fechamentoCaixa = FechamentoCaixaService::criar();
        s.comprovantes = seHouverListagem<IComprovanteService>(inj);
        s.configComprovantes = seHouverListagem<IConfigComprovantesService>(inj);
        s.idDispositivo = [] { return BaseCentralizadaContext::idDispositivo(); };
        s.dadosEmpresa = dadosEmpresaListagem(seHouverListagem<IEmpresaAtual>(inj));
        s.impressoraConfig = [] { return ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).getFirst(); };
        return std::make_shared<PdvListagemSangriaSuprimentoController>(std::move(s));
    });
}

// Each builder returns a new widget without a parent, so whoever calls it takes ownership.
std::vector<ModuleRoute> PdvListagemModule::routes() const
{
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) -> QWidget* {
                               Injector& inj = *a.injector;
                               PdvListagemPage::Ambiente amb;
                               // The operator is read once, when the page is built, and the page
                               // keeps that copy. Without a session the defaults of Ambiente stay:
                               // operadorAdmin true and no operator.
                               if (auto app = seHouverListagem<ISessaoOperador>(inj)) {
                                   amb.operadorAdmin = app->operadorAdmin();
                                   amb.operador = app->operador.peek();
                               }
                               amb.abrirResumo = abrirResumoListagem(inj, true);
                               return new PdvListagemPage(inj.get<PdvListagemController>(), std::move(amb));
                           }),
        ModuleRoute::child(QStringLiteral("/pedidos_cliente"),
                           [](const RouteArgs& a) -> QWidget* {
                               Injector& inj = *a.injector;
                               // The sale screen passes the customer's id as the one text argument.
                               const QString idCliente = a.data.value(QStringLiteral("idCliente")).toString();
                               // A missing argument becomes an empty string, and the controller's
                               // load() then skips the search for sales.
                               return new PdvListagemPedidosClientePage(inj.get<PdvListagemPedidosClienteController>(), idCliente);
                           }),
        ModuleRoute::child(QStringLiteral("/buscar_sangrias_suprimentos"),
                           [](const RouteArgs& a) -> QWidget* {
                               Injector& inj = *a.injector;
                               PdvListagemSangriaSuprimentoPage::Ambiente amb;
                               auto app = seHouverListagem<ISessaoOperador>(inj);
                               std::weak_ptr<ISessaoOperador> fraco = app;
                               // Here the permission is a function, asked again at each use,
                               // unlike the value copied for the sales list. No session, or one
                               // that has ended, answers true, which matches the default there.
                               amb.operadorAdmin = [fraco] {
                                   auto c = fraco.lock();
                                   return !c || c->operadorAdmin();
                               };
                               if (app) amb.operador = app->operador.peek();
                               amb.supervisor = seHouverListagem<ISolicitarPermissaoAdmin>(inj);
                               return new PdvListagemSangriaSuprimentoPage(inj.get<PdvListagemSangriaSuprimentoController>(), std::move(amb));
                           }),
    };
}
