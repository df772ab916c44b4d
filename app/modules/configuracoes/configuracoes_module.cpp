/*
 * Builds the settings area: a route table whose root is the settings menu page and whose nested
 * entries create further modules when asked. The page builder refuses operators who are not
 * administrators, gathers what the controller needs into one struct of values and callbacks,
 * starts the controller and hands it to the page. Navigation from the menu, the update flow and
 * the version button goes through one callable that holds the router weakly. The global state is
 * optional: without it the page still opens, with the struct's own defaults and an empty version
 * text.
 */
#include "modules/configuracoes/configuracoes_module.h"

#include "modules/administrativo/base_centralizada/base_centralizada_module.h"
#include "modules/administrativo/catalogo_online/configuracao_catalogo_module.h"

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/balanca_checkout_config/balanca_checkout_config_module.h"
#include "modules/ordem_pagamento/ordem_pagamento_config_module.h"
#include "modules/pagamento_integrado/pagamento_integrado_pos_module.h"
#include "modules/administrativo/config_balanca_etiquetadora/config_balanca_etiquetadora_module.h"
#include "modules/administrativo/config_comprovantes/config_comprovantes_module.h"
#include "modules/administrativo/config_dispositivo/config_dispositivo_module.h"
#include "modules/administrativo/config_mesas_comandas/config_mesas_comandas_module.h"
#include "modules/administrativo/financeiro_config/financeiro_config_module.h"
#include "modules/administrativo/pix_config/pix_config_module.h"
#include "modules/administrativo/fiscal/fiscal_module.h"
#include "modules/administrativo/impressora_config/impressora_config_module.h"
#include "modules/administrativo/ponto_impressao_config/ponto_impressao_config_module.h"
#include "modules/backup/backup_module.h"
#include "modules/cidade/cidade_module.h"
#include "modules/configuracoes/configuracoes_controller.h"
#include "modules/configuracoes/configuracoes_page.h"
#include "modules/dashboard/components/atualizacao_aplicativo.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/dashboard/dashboard_page.h"
#include "modules/fornecedor/fornecedor_module.h"
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_module.h"
#include "modules/integracoes/delivery/submodules/taxa/taxa_delivery_module.h"
#include "modules/busca_preco/busca_preco_module.h"
#include "modules/pesavio/pesavio_module.h"
#include "modules/ncm_produtos_invalidos/ncm_produtos_invalidos_module.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_module.h"
#include "modules/nota_fiscal_pendente/nota_fiscal_pendente_module.h"
#include "modules/release_notes/release_notes_module.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"

namespace {

// A free coroutine: its parameters live in its frame, whatever becomes of the caller's lambda.
QCoro::Task<void> abrirRota(std::weak_ptr<Router> router, QString rota)
{
    // If the router is already gone the navigation ends quietly. Otherwise r, a local of the
    // coroutine's frame, keeps the router alive until the pushed route's task has finished.
    auto r = router.lock();
    if (!r) co_return;
    // The task is a named local, so it stays in this frame across the suspension. The QVariant the
    // route gives back is dropped.
    QCoro::Task<QVariant> aberta = r->push(rota, {});
    co_await std::move(aberta);
}

QWidget* paginaConfiguracoes(const RouteArgs& a)
{
    // The injector is borrowed for this call: the callbacks built below capture weak pointers or
    // values, not this reference, so they may run after the route arguments are gone.
    Injector& i = *a.injector;
    // The global state's parts are bound together, or none is.
    std::shared_ptr<IEstadoAplicacao> app = i.isBound<IEstadoAplicacao>() ? i.get<IEstadoAplicacao>() : nullptr;
    // A bound application state is taken as proof that the session is bound too, so there is no
    // second isBound test. The company and NF-e objects further down rely on the same rule.
    std::shared_ptr<ISessaoOperador> sessao = app ? i.get<ISessaoOperador>() : nullptr;
    // The hub's tile is hidden from non-administrators; the route refuses them as well.
    if (sessao && !sessao->operadorAdmin()) {
        // The refusal is logged before the throw, since nothing after it runs. No widget exists
        // yet at this point, so there is nothing to clean up.
        const AppException recusa(QStringLiteral("Apenas usuários administradores podem acessar as configurações."));
        Logger::saveLogFile(recusa, Logger::currentStackTrace());
        throw recusa;
    }
    // Without a bound router this is an empty weak pointer; locking it gives null, so abrirRota
    // does nothing and the page can still be opened.
    std::weak_ptr<Router> router = i.isBound<Router>() ? std::weak_ptr<Router>(i.get<Router>()) : std::weak_ptr<Router>();
    // Copies of this callable end up in the controller, the update hooks and the page. Because the
    // capture is weak, none of them prolongs the router's life.
    auto abrir = [router](const QString& rota) { return abrirRota(router, rota); };

    ConfiguracoesController::Dependencias d;
    d.service = std::make_shared<ConfiguracoesService>(std::make_shared<ConfiguracoesRepositoryLocal>());
    if (app) {
        // The company is read once, so isPessoaJuridica is settled when the page is built, unlike
        // nfceConfigurada below, which is worked out on every call.
        const std::optional<DadosEmpresaDto> empresa = i.get<IEmpresaAtual>()->dadosEmpresa.peek();
        // Missing company data counts as a legal entity: an empty optional gives true, and the
        // result is false only when existing data says otherwise.
        d.isPessoaJuridica = !empresa || empresa->isPessoaJuridica();
        std::weak_ptr<INfeConfigAtual> fraco = i.get<INfeConfigAtual>();
        d.nfceConfigurada = [fraco] {
            // This a is the locked pointer and hides the route arguments of the same name. A
            // destroyed object and an absent saved configuration both answer false.
            auto a = fraco.lock();
            return a && a->nfeConfigGravada().has_value();
        };
    }
    d.needUpdate = [] { return AtualizacaoAplicativo::perguntarPublicada(); };
    d.rotaExiste = &DashboardModule::rotaExiste;
    d.abrir = abrir;
    // The dashboard environment serves here only to carry the update hooks: ligarAtualizacao must
    // run on it before its two members are passed to ganchos.
    DashboardPageAmbiente amb;
    DashboardModule::ligarAtualizacao(amb);
    const AtualizacaoAplicativo::Ganchos ganchos{amb.versaoDisponivel, amb.baixarAtualizacao, abrir};
    // ganchos is captured by value because the callback can run long after this function, and its
    // locals, have ended.
    d.onUpdate = [ganchos](QWidget* context) { return AtualizacaoAplicativo::atualizar(context, ganchos); };
    // d is moved from here, so every dependency has to be set above this line.
    auto controller = std::make_shared<ConfiguracoesController>(std::move(d));
    // The controller is started before the page is constructed, because the page's constructor
    // builds its cards from the controller's menu straight away.
    controller->iniciar();
    // The page is created without a parent, so the receiver must take ownership of it. The page in
    // turn shares ownership of the controller.
    return new ConfiguracoesPage(controller, app ? app->versaoAplicativo : QString(),
                                 [abrir] { return abrir(QStringLiteral("/configuracoes/release_notes")); });
}

}  // namespace

// The nested names are path segments under the area's own path: "release_notes" is reached as
// "/configuracoes/release_notes", the literal used by the version button above. Renaming a segment
// therefore means changing every place that opens its full path. The lambdas put off creating a
// module until the routing calls them.
std::vector<ModuleRoute> ConfiguracoesModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), &paginaConfiguracoes),
            ModuleRoute::nested(QStringLiteral("release_notes"), [] { return std::make_shared<ReleaseNotesModule>(); }),
            ModuleRoute::nested(QStringLiteral("impressora_config"), [] { return std::make_shared<ImpressoraConfigModule>(); }),
            ModuleRoute::nested(QStringLiteral("busca_preco_config"), [] { return std::make_shared<BuscaPrecoModule>(); }),
            ModuleRoute::nested(QStringLiteral("pesavio_config"), [] { return std::make_shared<PesavioModule>(); }),
            ModuleRoute::nested(QStringLiteral("ponto_impressao_config"), [] { return std::make_shared<PontoImpressaoConfigModule>(); }),
            ModuleRoute::nested(QStringLiteral("config_comprovantes"), [] { return std::make_shared<ConfigComprovantesModule>(); }),
            ModuleRoute::nested(QStringLiteral("financeiro_config"), [] { return std::make_shared<FinanceiroConfigModule>(); }),
            ModuleRoute::nested(QStringLiteral("configuracao_dispositivo"),
                                [] { return std::make_shared<ConfigDispositivoModule>(); }),
            ModuleRoute::nested(QStringLiteral("cidade"), [] { return std::make_shared<CidadeModule>(); }),
            ModuleRoute::nested(QStringLiteral("fornecedor"), [] { return std::make_shared<FornecedorModule>(); }),
            ModuleRoute::nested(QStringLiteral("fiscal"), [] { return std::make_shared<FiscalModule>(); }),
            ModuleRoute::nested(QStringLiteral("nota_fiscal_inutilizacao"),
                                [] { return std::make_shared<NotaFiscalInutilizacaoModule>(); }),
            ModuleRoute::nested(QStringLiteral("backup"), [] { return std::make_shared<BackupModule>(); }),
            ModuleRoute::nested(QStringLiteral("nota_fiscal_pendente"), [] { return std::make_shared<NotaFiscalPendenteModule>(); }),
            ModuleRoute::nested(QStringLiteral("ncm_produtos_invalidos"), [] { return std::make_shared<NcmProdutosInvalidosModule>(); }),
            ModuleRoute::nested(QStringLiteral("mesas_comandas_config"), [] { return std::make_shared<ConfigMesasComandasModule>(); }),
            ModuleRoute::nested(QStringLiteral("configuracao_ifood"), [] { return std::make_shared<ConfiguracaoIFoodModule>(); }),
            ModuleRoute::nested(QStringLiteral("taxa_delivery"), [] { return std::make_shared<TaxaDeliveryModule>(); }),
            ModuleRoute::nested(QStringLiteral("balanca_checkout_config"),
                                [] { return std::make_shared<BalancaCheckoutConfigModule>(); }),
            ModuleRoute::nested(QStringLiteral("base_centralizada"), [] { return std::make_shared<BaseCentralizadaModule>(); }),
            ModuleRoute::nested(QStringLiteral("pagamento_integrado_config"),
                                [] { return std::make_shared<PagamentoIntegradoPOSModule>(); }),
            ModuleRoute::nested(QStringLiteral("ordem_pagamento_config"), [] { return std::make_shared<OrdemPagamentoConfigModule>(); }),
            ModuleRoute::nested(QStringLiteral("config_balanca_etiquetadora"),
                                [] { return std::make_shared<ConfigBalancaEtiquetadoraModule>(); }),
            ModuleRoute::nested(QStringLiteral("pix_config"), [] { return std::make_shared<PixConfigModule>(); }),
            ModuleRoute::nested(QStringLiteral("catalogo_online_menu_digital"), [] { return std::make_shared<ConfiguracaoCatalogoModule>(); })};
}
