/*
 * Connects the sale screen's controller and page to the services of the running installation:
 * register operations, receipts, sharing, the side menu and navigation. prepararCaixaPdv gives the
 * page the callbacks that open the register dialog and the menu, while ligarCaixaPdv gathers the
 * services, hands them to the controller and then creates the register's screen part over the
 * page. Services are looked up in the injector, and one that is not bound leaves its feature unset
 * or replaced by a default. Long-lived callbacks mostly hold the controller, session and router
 * weakly and lock them when called.
 */
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/pdv/pdv_module_caixa.h"

#include <QColor>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "modules/app_config/estado_aplicacao.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/components/abertura_caixa_dialog.h"
#include "modules/pdv/components/impressao_comprovantes_dialog.h"
#include "modules/pdv/components/menu_lateral.h"
#include "modules/pdv/components/pdv_caixa_tela.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/pdv_module_caixa_servicos.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/pdv_module_menu.h"
#include "modules/pdv/pdv_module_resumo.h"
#include "modules/pdv/services/reimpressao_comprovantes.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_module.h"
#include "modules/pdv/submodules/venda/services/venda_compartilhamento.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"

namespace pdv_caixa_modulo {

// Null for an unbound type; the wiring below turns that into a missing feature or a fallback.
template <typename I>
std::shared_ptr<I> seBound(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

// What the side menu reads of the global state when it opens.
struct EstadoMenuLateral {
    // Weak pointers, because this struct is copied into a callback that stays with the page and
    // should not keep the global state alive.
    std::weak_ptr<ISessaoOperador> sessao;
    std::weak_ptr<BaseCentralizadaStore> base;
    std::weak_ptr<INfeConfigAtual> nfe;
    std::weak_ptr<IEstadoAplicacao> app;
};

// Goes back to a dashboard already on the stack if there is one. A path still under "/pdv" after
// the pop means that did not get the operator out, so the dashboard is navigated to instead.
void irParaDashboard(const std::shared_ptr<Router>& router)
{
    try {
        router->popUntil([](const QString& rota) { return rota.startsWith(QStringLiteral("/dashboard")); });
        if (router->currentPath().startsWith(QStringLiteral("/pdv"))) router->navigate(QStringLiteral("/dashboard/"));
    } catch (const std::exception& e) {
        // The failure ends here: sairPara uses this function as its own fallback, so there is no
        // further screen to try.
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

// Leaves the sale screen for a module's screen; while that module is not mounted, for the dashboard.
void sairPara(const std::shared_ptr<Router>& router, const QString& modulo)
{
    try {
        // This is a prefix match, so for "/mesas_comandas" a page such as
        // "/mesas_comandas/finalizar_comandas" also stops the pop.
        router->popUntil([modulo](const QString& rota) { return rota.startsWith(modulo); });
        // The module's path gains its closing slash only here: "/delivery" is matched above and
        // "/delivery/" is opened.
        if (router->currentPath().startsWith(QStringLiteral("/pdv"))) router->navigate(modulo + QStringLiteral("/"));
    } catch (const std::exception&) {
        irParaDashboard(router);
    }
}

void navegarPara(const std::shared_ptr<Router>& router, PdvDestino destino)
{
    // Callers pass a weak pointer just locked, so a router that is already gone arrives as null.
    if (!router) return;
    switch (destino) {
    case PdvDestino::dashboard: irParaDashboard(router); break;
    case PdvDestino::delivery: sairPara(router, QStringLiteral("/delivery")); break;
    case PdvDestino::mesasComandas: sairPara(router, QStringLiteral("/mesas_comandas")); break;
    case PdvDestino::finalizarComandas: sairPara(router, QStringLiteral("/mesas_comandas/finalizar_comandas")); break;
    // Steps back a single page, whatever it is, without the path checks of the other destinations.
    case PdvDestino::paginaAnterior: router->pop(); break;
    case PdvDestino::pdv: break;
    }
}

// The side menu with the commands this screen has; the others join as they land.
QCoro::Task<void> abrirMenuLateral(QWidget* context, std::shared_ptr<PdvController> c, EstadoMenuLateral estado)
{
    MenuLateralContexto ctx;
    auto sessao = estado.sessao.lock();
    auto base = estado.base.lock();
    auto nfe = estado.nfe.lock();
    auto app = estado.app.lock();
    // All four sources are required together. If one is missing the context keeps its defaults
    // throughout, including the values the other three could have given.
    if (sessao && base && nfe && app) {
        if (const auto& op = sessao->operador.peek()) ctx.funcao = op->funcao;
        ctx.baseCentralizadaAtiva = base->ativada.peek();
        ctx.modoOffline = nfe->modoOffline.peek();
        // Points into the object that nfe owns. The local shared pointer lives in this coroutine's
        // frame until the menu has closed, which keeps the address valid; modoOffline above is
        // just the value at opening.
        ctx.modoOfflineAtual = &nfe->modoOffline;
        ctx.corDestaque = QColor::fromRgb(app->customizacaoApp.peek().primaryColor);
        ctx.isPafNfce = nfe->isPAFNFCe();
        ctx.pafNfceCredenciado = nfe->PAFNFCeCredenciado();
    }
    MenuLateralWidget::Acoes acoes;
    // The actions are built before the menu they belong to, so the customer entry reaches it
    // through this shared holder, filled in once the widget is created. QPointer turns null if the
    // widget is destroyed, and the entry then uses a default point.
    auto aberto = std::make_shared<QPointer<MenuLateralWidget>>();
    // The customer's choices open at the point pressed on the entry.
    acoes[MenuLateralComando::cliente] = [c, aberto] { return c->clienteOptionMenu(*aberto ? (*aberto)->tapPosition() : QPoint()); };
    // Each action owns a reference to the controller, so it lives at least as long as the menu
    // keeps its actions.
    acoes[MenuLateralComando::cpfCnpjNota] = [c] { return c->cpfCnpjNotaOptionMenu(); };
    acoes[MenuLateralComando::descontoVenda] = [c] { return c->descontoGlobalOptionMenu(); };
    acoes[MenuLateralComando::observacao] = [c] { return c->observacaoVendaOptionMenu(); };
    acoes[MenuLateralComando::excluirNegociacao] = [c] { return c->excluirNegociacaoOptionMenu(); };
    acoes[MenuLateralComando::cancelarOperacao] = [c] { return c->cancelarOperacaoOptionMenu(); };
    acoes[MenuLateralComando::sangria] = [c] { return c->sangriaOptionMenu(); };
    acoes[MenuLateralComando::suprimento] = [c] { return c->suprimentoOptionMenu(); };
    acoes[MenuLateralComando::totaisEmCaixa] = [c] { return c->totaisEmCaixaOptionMenu(); };
    acoes[MenuLateralComando::buscarSangriasSuprimentos] = [c] { return c->buscarSangriaSuprimentoOptionMenu(); };
    acoes[MenuLateralComando::abrirGaveta] = [c] { return c->abrirGavetaOptionMenu(); };
    acoes[MenuLateralComando::sair] = [c] { return c->sairCaixaMenu(); };
    acoes[MenuLateralComando::taxasServico] = [c] { return c->taxasServicoOptionMenu(); };
    acoes[MenuLateralComando::configuracoesNfce] = [c] { return c->configuracoesNfceOptionMenu(); };
    acoes[MenuLateralComando::buscarVendas] = [c] { return c->buscarVendasOptionMenu(); };
    acoes[MenuLateralComando::ultimasNegociacoes] = [c] { return c->ultimasNegociacoesOptionMenu(); };
    acoes[MenuLateralComando::numeroAtendimento] = [c] { return c->numeroAtendimentoOptionMenu(); };
    acoesMenuPdv(acoes, c);
    // The entries whose other side is not set up here stay off the menu.
    if (c->temTransferenciaProdutos()) acoes[MenuLateralComando::transferirProdutos] = [c] { return c->transferirProdutosOptionMenu(); };
    if (c->temFinalizarAtendimentos())
        acoes[MenuLateralComando::finalizarAtendimentos] = [c] { return c->finalizarAtendimentosOptionMenu(); };
    // Checked at each opening against the router of the calling widget, so the entry appears only
    // where the fiscal route can be resolved.
    if (Router* r = Router::of(context); r && r->resolves(QStringLiteral("/paf/")))
        acoes[MenuLateralComando::menuFiscal] = [c] { return c->menuFiscal(); };
    auto* menu = new MenuLateralWidget(context, c, ctx, std::move(acoes));
    *aberto = menu;
    auto espera = menu->showAndWait();
    co_await std::move(espera);
}

}  // namespace pdv_caixa_modulo

void navegarParaPdv(const std::shared_ptr<Router>& router, PdvDestino destino) { pdv_caixa_modulo::navegarPara(router, destino); }

// Returns to the tables grid when the sale was opened from it, and otherwise opens the sale
// screen. A stack of "/dashboard/", "/mesas_comandas/", "/pdv/" pops back to the grid, while
// "/dashboard/", "/pdv/" navigates to "/pdv/".
void voltarAosAtendimentosPdv(const std::shared_ptr<Router>& router)
{
    if (!router) return;
    // Compares whole paths, with and without the closing slash, so that other pages below
    // "/mesas_comandas" are not taken for the grid.
    const auto grade = [](const QString& rota) { return rota == QStringLiteral("/mesas_comandas/") || rota == QStringLiteral("/mesas_comandas"); };
    const QStringList pilha = router->stackPaths();
    // The stack is searched first so that popUntil runs only when it has a page to stop at.
    if (std::any_of(pilha.begin(), pilha.end(), grade)) {
        router->popUntil(grade);
        return;
    }
    try {
        router->navigate(QStringLiteral("/pdv/"));
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

// Only stores callbacks; no dialog or menu is created until the page calls them. They hold the
// controller weakly, so the page's environment does not extend its life.
void prepararCaixaPdv(Injector& inj, const std::shared_ptr<PdvController>& controller, PdvPageAmbiente& amb)
{
    std::weak_ptr<PdvController> fraco = controller;
    // Over the sale page that asks for it (the controller's screen).
    amb.aberturaCaixa = [fraco]() -> QCoro::Task<void> {
        auto c = fraco.lock();
        // The controller knows its screen by an interface, and the dialog needs a widget to open
        // over. A controller that is gone, has no screen or has one that is not a widget ends the
        // call without a dialog.
        auto* pagina = c ? dynamic_cast<QWidget*>(c->ui()) : nullptr;
        if (!pagina) co_return;
        auto dialogo = AberturaCaixaDialog::show(pagina, c);
        co_await std::move(dialogo);
    };
    // Only the pointers are taken now. The operator's role, the offline mode and the colours are
    // read when the menu opens, so they are current at that moment.
    pdv_caixa_modulo::EstadoMenuLateral app{pdv_caixa_modulo::seBound<ISessaoOperador>(inj),
                                            pdv_caixa_modulo::seBound<BaseCentralizadaStore>(inj),
                                            pdv_caixa_modulo::seBound<INfeConfigAtual>(inj),
                                            pdv_caixa_modulo::seBound<IEstadoAplicacao>(inj)};
    amb.menuLateral = [fraco, app](QWidget* context) -> QCoro::Task<void> {
        auto c = fraco.lock();
        if (!c) co_return;
        auto menu = pdv_caixa_modulo::abrirMenuLateral(context, c, app);
        co_await std::move(menu);
    };
}

// Starts from the services criarPdvCaixaServicos supplies and overrides or completes them with
// what the injector has. The filled struct is moved into the controller near the end, so a new
// service has to be assigned before that point.
void ligarCaixaPdv(Injector& inj, const std::shared_ptr<PdvController>& controller, PdvPage* page,
                   std::function<QCoro::Task<QDateTime>(VendaFormaPagamentoDto)> cancelarTransacaoPos)
{
    std::shared_ptr<ISessaoOperador> appForte = pdv_caixa_modulo::seBound<ISessaoOperador>(inj);
    PdvCaixaServicos servicos = criarPdvCaixaServicos(appForte);
    servicos.cancelarTransacaoPos = std::move(cancelarTransacaoPos);
    // The module's sale service, with the notes of its sales: deleting a sale cancels its NFC-e.
    if (auto vendas = pdv_caixa_modulo::seBound<IVendaService>(inj)) servicos.venda = std::move(vendas);
    auto comprovantes = pdv_caixa_modulo::seBound<IComprovanteService>(inj);
    auto configComprovantes = pdv_caixa_modulo::seBound<IConfigComprovantesService>(inj);
    servicos.comprovantes = comprovantes;
    servicos.configComprovantes = configComprovantes;
    // Printing needs both the receipt service and its settings. With either missing, these
    // callbacks keep whatever criarPdvCaixaServicos gave them.
    if (comprovantes && configComprovantes) {
        servicos.imprimeComprovanteMovimento = [comprovantes, configComprovantes](SangriaSuprimentoType tipo) {
            // Without an enabled printer the answer is no, whatever the receipt settings say.
            if (!comprovantes->temImpressoraHabilitada()) return false;
            const ConfigComprovantesDto config = configComprovantes->getConfig();
            return tipo == SangriaSuprimentoType::Sangria ? config.habilitadoSangria : config.habilitadoSuprimento;
        };
        // The receipt tells a withdrawal by the amount's sign.
        servicos.imprimirSangriaSuprimento = [comprovantes, configComprovantes](bool sangria, std::optional<QString> observacao,
                                                                                double valor) -> QCoro::Task<void> {
            // The settings are requested at each printing instead of being captured once when the
            // screen is wired.
            const ConfigComprovantesDto config = configComprovantes->getConfig();
            if (!(sangria ? config.habilitadoSangria : config.habilitadoSuprimento)) co_return;
            // The absolute value is taken first so that only the kind of movement decides the
            // sign: a withdrawal of 50 or of -50 prints as -50, and a supply of either prints as
            // 50.
            const double assinado = sangria ? -std::fabs(valor) : std::fabs(valor);
            QCoro::Task<void> imprimindo =
                comprovantes->imprimirSangriaSuprimento(assinado, std::move(observacao), config.habilitadoLogoEmpresa);
            co_await std::move(imprimindo);
        };
    }
    if (comprovantes && configComprovantes) {
        auto empresas = pdv_caixa_modulo::seBound<IDadosEmpresaService>(inj);
        auto supervisor = pdv_caixa_modulo::seBound<ISolicitarPermissaoAdmin>(inj);
        std::weak_ptr<ISessaoOperador> appFraco = appForte;
        // Reprinting runs in two stages: the company data and the sale's note are read behind a
        // loading dialog, then the receipts dialog opens with the kinds that apply to what was
        // found.
        servicos.reimprimir = [comprovantes, configComprovantes, empresas, supervisor, appFraco](
                                  QWidget* context, VendaDto venda, std::vector<ContaPagarReceberDto> contas) -> QCoro::Task<void> {
            // Both parts are optional, since the company service may be unbound and a sale may
            // have no note.
            struct Dados {
                std::optional<DadosEmpresaDto> empresa;
                std::optional<NotaFiscalDto> nota;
            };
            // Copied out because the lookup needs only the id; the sale itself stays in the
            // coroutine and is moved into the reprint object afterwards.
            const std::optional<QString> idNota = venda.idNotaFiscal;
            std::function<Dados(LoadingDialogController&)> buscar = [empresas, idNota](LoadingDialogController&) {
                Dados d;
                if (empresas) d.empresa = empresas->getFirst();
                // An id made only of spaces counts as no note, which spares a lookup that has no
                // key.
                if (idNota && !idNota->trimmed().isEmpty()) d.nota = NotaFiscalLeitura::getById(*idNota);
                return d;
            };
            QCoro::Task<Dados> lendo = LoadingDialog::inBackground<Dados>(context, QStringLiteral("Buscando dados da venda..."), buscar);
            Dados dados = co_await std::move(lendo);
            // Sale, note and accounts are moved in here, so venda, contas and dados.nota must not
            // be read after this line. The company stays in dados, where only its presence is
            // still needed.
            auto reimpressao = std::make_shared<ReimpressaoComprovantes>(comprovantes, configComprovantes, std::move(venda),
                                                                         std::move(dados.nota), std::move(contas));
            ImpressaoComprovantesDialog::Dependencias deps;
            deps.comprovantes = reimpressao;
            deps.autorizacao = supervisor;
            deps.verificaReimpressaoTicket = [appFraco] {
                if (auto a = appFraco.lock()) a->verificaReimpressaoTicket();
            };
            // The company data itself is not passed on; aplicaveis is told just whether it was
            // found.
            QCoro::Task<void> dialogo = ImpressaoComprovantesDialog::show(context, reimpressao->aplicaveis(dados.empresa.has_value()), deps);
            co_await std::move(dialogo);
        };
    }
    servicos.contas = pdv_caixa_modulo::seBound<IContaPagarReceberService>(inj);
    // Unlike the other services, this one has a direct fallback, so contas is set whether or not
    // the injector binds it.
    if (!servicos.contas) servicos.contas = std::make_shared<ContaPagarReceberService>();
    {
        // One sharing object serves both callbacks below, and each keeps it alive through its own
        // copy of the pointer.
        std::shared_ptr<VendaCompartilhamento> compartilhamento = compartilhamentoVenda(inj);
        servicos.compartilharVendaNaoFiscal = [compartilhamento](DadosEmpresaDto empresa, std::vector<ContaPagarReceberDto> contas,
                                                                 VendaDto venda) -> QCoro::Task<std::optional<SharePluginResponse>> {
            auto t = compartilhamento->compartilharVendaNaoFiscal(std::move(empresa), std::move(contas), std::move(venda));
            co_return co_await std::move(t);
        };
        // The order of arguments differs from the callback above: here the sale comes first, there
        // the company does.
        servicos.compartilharNFCeOuRecebimento = [compartilhamento](VendaDto venda, DadosEmpresaDto empresa,
                                                                    std::vector<ContaPagarReceberDto> contas)
            -> QCoro::Task<std::optional<SharePluginResponse>> {
            auto t = compartilhamento->compartilharNFCeOuRecebimento(std::move(venda), std::move(empresa), std::move(contas));
            co_return co_await std::move(t);
        };
    }
    // From here servicos is moved from. The controller receives its services before PdvCaixaTela
    // is created with it, so the screen part never starts on a controller that has not been given
    // them.
    controller->setCaixa(std::move(servicos));
    std::weak_ptr<ISessaoOperador> app = appForte;
    PdvCaixaTela::Ambiente caixa;
    caixa.supervisor = pdv_caixa_modulo::seBound<ISolicitarPermissaoAdmin>(inj);
    caixa.verificaOperadorPodeCancelar = [app] {
        if (auto a = app.lock()) a->verificaOperadorPodeCancelar();
    };
    // Without a bound router both navigation callbacks stay unset.
    if (inj.isBound<Router>()) {
        std::weak_ptr<Router> router = inj.get<Router>();
        // The router is locked at the moment of the call, and navegarParaPdv does nothing if it is
        // gone.
        caixa.navegar = [router](PdvDestino d) { navegarParaPdv(router.lock(), d); };
        caixa.abrir = [router](QString path, QVariantMap args) -> QCoro::Task<QVariant> {
            auto r = router.lock();
            // With no router left the caller gets an invalid QVariant instead of a page result.
            if (!r) co_return QVariant();
            auto push = r->push(path, args);
            co_return co_await std::move(push);
        };
    }
    new PdvCaixaTela(page, controller, std::move(caixa));
}

// Mounts the register closing as a nested module and gives it the means to open a register, so
// that it need not know the sale screen's dialog itself.
ModuleRoute rotaFechamentoCaixaPdv()
{
    // The register's opening from the totals page is the sale screen's own dialog.
    FechamentoCaixaModule::AbrirCaixaDialog abrirCaixa = [](QWidget* context) -> QCoro::Task<void> {
        // The injector is consulted when the dialog is asked for, not when the route is declared,
        // so the controller found is the one bound at that time. With none bound, no dialog opens.
        Injector& inj = Injector::instance();
        if (!inj.isBound<PdvController>()) co_return;
        auto c = inj.get<PdvController>();
        auto dialogo = AberturaCaixaDialog::show(context, c);
        co_await std::move(dialogo);
        // The dialog's outcome is not returned, so the controller checks the register again after
        // each closing, whether or not one was opened.
        c->verificarCaixaAberto();
    };
    // The module is built by the factory when the route asks for it, with its own copy of the
    // dialog callback.
    return ModuleRoute::nested(QStringLiteral("/fechamento_caixa"), [abrirCaixa] { return std::make_shared<FechamentoCaixaModule>(abrirCaixa); });
}
