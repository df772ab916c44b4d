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
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/pdv_module_caixa.h"
#include "modules/pdv/services/pdv_produto_service.h"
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

QWidget* criarPagina(const RouteArgs& a, PdvPageArgs args)
{
    Injector& inj = *a.injector;
    auto controller = inj.get<PdvController>();
    PdvPageAmbiente amb;
    amb.supervisor = seHouver<ISolicitarPermissaoAdmin>(inj);
    prepararCaixaPdv(inj, controller, amb);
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
    auto* page = new PdvPage(controller, std::move(args), std::move(amb));
    QPointer<PdvPage> p(page);
    // After the first frame, as the page opens.
    QTimer::singleShot(0, page, [p] {
        if (p) detach(p->init());
    });
    ligarCaixaPdv(inj, controller, page);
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
        return std::make_shared<PdvController>(std::move(s));
    });
}

std::vector<ModuleRoute> PdvModule::routes() const
{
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
        rotaFechamentoCaixaPdv(),
        ModuleRoute::child(QStringLiteral("atualizar"),
                           [](const RouteArgs& a) -> QWidget* {
                               PdvPageArgs args;
                               args.venda = a.data.value(QStringLiteral("venda")).value<std::shared_ptr<VendaStore>>();
                               if (args.venda) args.tipoVenda = args.venda->tipoVenda.peek();
                               return criarPagina(a, std::move(args));
                           }),
    };
}
