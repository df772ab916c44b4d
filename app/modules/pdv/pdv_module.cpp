#include "modules/pdv/pdv_module.h"

#include <QTimer>

#include "app_controller.h"
#include "modules/administrativo/config_mesas_comandas/services/i_config_mesas_comandas_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "modules/operador/services/operador_service.h"
#include "modules/pdv/components/abertura_caixa_dialog.h"
#include "modules/pdv/components/menu_lateral.h"
#include "modules/pdv/components/pdv_caixa_tela.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/services/pdv_caixa_servicos.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/services/pdv_produto_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_module.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/module/router.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"

namespace {

// The sale screen's view of the global state.
class PdvAmbienteApp : public IPdvAmbiente {
public:
    explicit PdvAmbienteApp(std::shared_ptr<AppController> app) : app_(std::move(app)) {}
    QString idDispositivo() override { return BaseCentralizadaContext::idDispositivo(); }
    bool operadorAtendente() override { return app_ && app_->operadorAtendente(); }
    QCoro::Task<void> verificaOperadorPodeCancelar() override
    {
        if (!app_) co_return;
        auto app = app_;
        auto carga = app->loadPermissoes();
        co_await carga;
        app->verificaOperadorPodeCancelar();
    }

private:
    std::shared_ptr<AppController> app_;
};

template <typename I>
std::shared_ptr<I> seHouver(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

// The screen the sale screen serves: the dashboard for the counter (the tables screens and the
// delivery desk join when they exist).
void sairDoPdv(const std::shared_ptr<Router>& router)
{
    if (!router) return;
    try {
        router->popUntil([](const QString& rota) { return rota.startsWith(QStringLiteral("/dashboard")); });
        if (router->currentPath().startsWith(QStringLiteral("/pdv"))) router->navigate(QStringLiteral("/dashboard/"));
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

// Leaves the sale screen for a module's screen; while that module is not mounted, for the dashboard.
void sairPara(const std::shared_ptr<Router>& router, const QString& modulo)
{
    if (!router) return;
    try {
        router->popUntil([modulo](const QString& rota) { return rota.startsWith(modulo); });
        if (router->currentPath().startsWith(QStringLiteral("/pdv"))) router->navigate(modulo + QStringLiteral("/"));
    } catch (const std::exception&) {
        sairDoPdv(router);
    }
}

void navegarPara(const std::shared_ptr<Router>& router, PdvDestino destino)
{
    if (!router) return;
    switch (destino) {
    case PdvDestino::dashboard: sairDoPdv(router); break;
    case PdvDestino::delivery: sairPara(router, QStringLiteral("/delivery")); break;
    case PdvDestino::mesasComandas:
    case PdvDestino::finalizarComandas: sairPara(router, QStringLiteral("/mesas_comandas")); break;
    case PdvDestino::paginaAnterior: router->pop(); break;
    case PdvDestino::pdv: break;
    }
}

// The side menu with the commands this screen has; the others join as they land.
QCoro::Task<void> abrirMenuLateral(QWidget* context, std::shared_ptr<PdvController> c, std::weak_ptr<AppController> appFraco)
{
    MenuLateralContexto ctx;
    if (auto app = appFraco.lock()) {
        if (const auto& op = app->operador.peek()) ctx.funcao = op->funcao;
        ctx.baseCentralizadaAtiva = app->baseCentralizada.ativada.peek();
        ctx.modoOffline = app->modoOffline.peek();
        ctx.corDestaque = QColor::fromRgb(app->customizacaoApp.peek().primaryColor);
    }
    MenuLateralWidget::Acoes acoes;
    acoes[MenuLateralComando::excluirNegociacao] = [c] { return c->excluirNegociacaoOptionMenu(); };
    acoes[MenuLateralComando::cancelarOperacao] = [c] { return c->cancelarOperacaoOptionMenu(); };
    acoes[MenuLateralComando::sangria] = [c] { return c->sangriaOptionMenu(); };
    acoes[MenuLateralComando::suprimento] = [c] { return c->suprimentoOptionMenu(); };
    acoes[MenuLateralComando::totaisEmCaixa] = [c] { return c->totaisEmCaixaOptionMenu(); };
    acoes[MenuLateralComando::abrirGaveta] = [c] { return c->abrirGavetaOptionMenu(); };
    acoes[MenuLateralComando::sair] = [c] { return c->sairCaixaMenu(); };
    auto* menu = new MenuLateralWidget(context, c, ctx, std::move(acoes));
    auto espera = menu->showAndWait();
    co_await std::move(espera);
}

QWidget* criarPagina(const RouteArgs& a, PdvPageArgs args)
{
    Injector& inj = *a.injector;
    auto controller = inj.get<PdvController>();
    PdvPageAmbiente amb;
    amb.supervisor = seHouver<ISolicitarPermissaoAdmin>(inj);
    if (inj.isBound<Router>()) {
        std::weak_ptr<Router> router = inj.get<Router>();
        amb.sair = [router] { sairDoPdv(router.lock()); };
        amb.abrir = [router](const QString& path) -> QCoro::Task<void> {
            auto r = router.lock();
            if (!r) co_return;
            auto push = r->push(path);
            co_await push;
        };
    }
    auto pagina = std::make_shared<QPointer<QWidget>>();
    std::weak_ptr<PdvController> fraco = controller;
    amb.aberturaCaixa = [pagina, fraco]() -> QCoro::Task<void> {
        auto c = fraco.lock();
        if (!c || !*pagina) co_return;
        auto dialogo = AberturaCaixaDialog::show(pagina->data(), c);
        co_await std::move(dialogo);
    };
    std::weak_ptr<AppController> app = seHouver<AppController>(inj);
    amb.menuLateral = [fraco, app](QWidget* context) -> QCoro::Task<void> {
        auto c = fraco.lock();
        if (!c) co_return;
        auto menu = abrirMenuLateral(context, c, app);
        co_await std::move(menu);
    };
    PdvCaixaTela::Ambiente caixa;
    caixa.supervisor = amb.supervisor;
    caixa.verificaOperadorPodeCancelar = [app] {
        if (auto a = app.lock()) a->verificaOperadorPodeCancelar();
    };
    caixa.abrir = [router = amb.abrir](QString path, QVariantMap args) -> QCoro::Task<void> {
        (void)args;
        if (!router) co_return;
        auto abrindo = router(path);
        co_await std::move(abrindo);
    };
    if (inj.isBound<Router>()) {
        std::weak_ptr<Router> router = inj.get<Router>();
        caixa.navegar = [router](PdvDestino d) { navegarPara(router.lock(), d); };
        caixa.abrir = [router](QString path, QVariantMap args) -> QCoro::Task<void> {
            auto r = router.lock();
            if (!r) co_return;
            auto push = r->push(path, args);
            co_await std::move(push);
        };
    }
    auto* page = new PdvPage(controller, std::move(args), std::move(amb));
    *pagina = page;
    new PdvCaixaTela(page, controller, std::move(caixa));
    QPointer<PdvPage> p(page);
    // After the first frame, as the page opens.
    QTimer::singleShot(0, page, [p] {
        if (p) detach(p->init());
    });
    return page;
}

}  // namespace

void PdvModule::binds(Injector& i)
{
    i.bindLazySingleton<IPdvProdutoService>([] { return std::make_shared<PdvProdutoService>(std::make_shared<ProdutoRepositoryLocal>()); });
    if (!i.isBound<IFechamentoCaixaService>())
        i.bindLazySingleton<IFechamentoCaixaService>([] { return FechamentoCaixaService::criar(); });
    i.bindLazySingleton<IPdvAmbiente>([](Injector& inj) { return std::make_shared<PdvAmbienteApp>(seHouver<AppController>(inj)); });
    if (!i.isBound<ISolicitarPermissaoAdmin>() && i.isBound<IOperadorService>() && i.isBound<ILogAutenticacaoService>())
        i.bindLazySingleton<ISolicitarPermissaoAdmin>([](Injector& inj) {
            std::weak_ptr<AppController> app = seHouver<AppController>(inj);
            return std::make_shared<SolicitarPermissaoAdmin>(
                inj.get<IOperadorService>(), inj.get<ILogAutenticacaoService>(), [app]() -> std::optional<QString> {
                    auto c = app.lock();
                    if (!c || !c->operador.peek()) return std::nullopt;
                    return c->operador.peek()->base.id;
                });
        });
    i.bindLazySingleton<PdvController>([](Injector& inj) {
        PdvController::Servicos s;
        s.dadosEmpresa = seHouver<IDadosEmpresaService>(inj);
        s.produtos = inj.get<IPdvProdutoService>();
        s.fechamentoCaixa = inj.get<IFechamentoCaixaService>();
        s.appConfig = seHouver<IAppConfigService>(inj);
        s.ambiente = inj.get<IPdvAmbiente>();
        s.nfeConfig = seHouver<INfeConfigService>(inj);
        s.configMesasComandas = seHouver<IConfigMesasComandasService>(inj);
        s.configBalancaEtiquetadora = seHouver<IConfigBalancaEtiquetadoraService>(inj);
        s.balancaCheckoutConfig = seHouver<IBalancaCheckoutConfigService>(inj);
        auto controller = std::make_shared<PdvController>(std::move(s));
        controller->setCaixa(criarPdvCaixaServicos(seHouver<AppController>(inj)));
        return controller;
    });
}

std::vector<ModuleRoute> PdvModule::routes() const
{
    // The register's opening from the totals page is the sale screen's own dialog.
    auto abrirCaixa = [](QWidget* context) -> QCoro::Task<void> {
        Injector& inj = Injector::instance();
        if (!inj.isBound<PdvController>()) co_return;
        auto c = inj.get<PdvController>();
        auto dialogo = AberturaCaixaDialog::show(context, c);
        co_await std::move(dialogo);
        c->verificarCaixaAberto();
    };
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) -> QWidget* {
                               PdvPageArgs args;
                               if (!a.data.isEmpty()) {
                                   args.tipoVenda = static_cast<EnumTipoVenda>(a.data.value(QStringLiteral("tipoVenda"), 1).toInt());
                                   args.venda = a.data.value(QStringLiteral("venda")).value<std::shared_ptr<VendaStore>>();
                                   args.vendaCliente =
                                       a.data.value(QStringLiteral("vendaCliente")).value<std::shared_ptr<VendaClienteSnapshot>>();
                                   const QVariant status = a.data.value(QStringLiteral("statusMesaComanda"));
                                   if (status.isValid() && !status.isNull()) args.statusMesaComanda = status.toInt();
                               }
                               return criarPagina(a, std::move(args));
                           }),
        ModuleRoute::child(QStringLiteral("atualizar"),
                           [](const RouteArgs& a) -> QWidget* {
                               PdvPageArgs args;
                               args.venda = a.data.value(QStringLiteral("venda")).value<std::shared_ptr<VendaStore>>();
                               if (args.venda) args.tipoVenda = args.venda->tipoVenda.peek();
                               return criarPagina(a, std::move(args));
                           }),
        ModuleRoute::nested(QStringLiteral("/fechamento_caixa"), [abrirCaixa] { return std::make_shared<FechamentoCaixaModule>(abrirCaixa); }),
    };
}
