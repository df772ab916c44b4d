/*
 * Assembles the sale screen: registers its services and controllers in the injector, builds its
 * page and declares its routes. The factory of PdvController collects the services for finishing,
 * discounts and attendances, and the factory of PdvPagamentoHost resolves that same controller, so
 * the payment routes act on the sale the page is showing. criarPagina resolves the controller,
 * fills the page's environment, creates the page and only then attaches the dialogs, cash,
 * discount, complement and menu parts. Callbacks that read the session, the router or the fiscal
 * settings hold weak pointers and give a neutral answer once the owner is gone.
 */
#include "modules/pdv/pdv_module.h"

#include <QApplication>
#include <QTimer>

#include "modules/coleta_dados/coleta_dados_util.h"
#include "certano/src/certificate.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/administrativo/pix_config/pix_config_bindings.h"
#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/config_mesas_comandas/services/i_config_mesas_comandas_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/instituicao_financeira/services/instituicao_financeira_service.h"
#include "modules/administrativo/nfe_config/nfe_config_module.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/app_config/app_config_service.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/mesas_comandas/mesas_comandas_bindings.h"
#include "modules/mesas_comandas/transferencia_bindings.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "modules/operador/services/operador_service.h"
#include "modules/pdv/components/pdv_cliente_delivery.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/pdv/pagamento/pagamento_routes.h"
#include "modules/pdv/pages/pdv_finalizacao_ui.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_module.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_repository_local.h"
#include "modules/pdv/pagamento/ordem_pagamento_load_controller.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "modules/pdv/pdv_controller_desconto.h"
#include "modules/pdv/pdv_controller_pagamento_host.h"
#include "modules/pdv/pdv_module_atendimento.h"
#include "modules/pdv/pdv_module_caixa.h"
#include "modules/pdv/pdv_module_complementos.h"
#include "modules/pdv/pdv_module_desconto.h"
#include "modules/pdv/pdv_module_menu.h"
#include "modules/pdv/pdv_module_resumo.h"
#include "modules/pagamento_integrado/cliente_hub_atual.h"
#include "modules/pagamento_integrado/components/pdv_pagamento_integrado_transacao.h"
#include "modules/pagamento_integrado/pagamento_hub_fabrica.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/transacao_module.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "modules/pdv/services/pdv_comprovantes_automaticos.h"
#include "modules/pdv/services/pdv_emissor_nota_fiscal.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "certano/src/certificate.h"
#include "modules/pdv/services/pdv_produto_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/taxa/venda_taxa_servico_route.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "shared/module/router.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"

namespace {

// The sale screen's view of the global state.
class PdvAmbienteApp : public IPdvAmbiente {
public:
    // The session may be null, since the binding resolves it with seHouver; the methods below test
    // it before use.
    explicit PdvAmbienteApp(std::shared_ptr<ISessaoOperador> app) : app_(std::move(app)) {}
    QString idDispositivo() override { return BaseCentralizadaContext::idDispositivo(); }
    // Without a session the operator does not count as an attendant.
    bool operadorAtendente() override { return app_ && app_->operadorAtendente(); }
    QCoro::Task<void> verificaOperadorPodeCancelar() override
    {
        // With no session there is nobody to check, so the task completes as allowed.
        if (!app_) co_return;
        // A local copy keeps the session alive while the permissions load, whatever happens to
        // this object in the meantime.
        auto app = app_;
        auto carga = app->loadPermissoes();
        co_await carga;
        // Runs only after the load has completed, so the check does not judge permissions that
        // have not arrived. An exception from either step reaches the caller.
        app->verificaOperadorPodeCancelar();
    }

private:
    std::shared_ptr<ISessaoOperador> app_;
};

// Cancelling a sale's note through the notes service that issues them: the note is read again
// and sent to the authority; a note already cancelled there counts as cancelled.
class VendaNotaFiscalPeloServico final : public IVendaNotaFiscal {
public:
    explicit VendaNotaFiscalPeloServico(std::shared_ptr<NotaFiscalService> notas) : notas_(std::move(notas)) {}
    bool existe(const QString& idNotaFiscal) override { return notas_->getById(idNotaFiscal).has_value(); }
    bool cancelar(const QString& idNotaFiscal) override
    {
        std::optional<NotaFiscalDto> nota = notas_->getById(idNotaFiscal);
        // An unknown note id is reported as not cancelled, without calling the service.
        if (!nota) return false;
        // A note already stored as cancelled succeeds at once, so repeating the cancellation sends
        // nothing again.
        if (nota->situacao == EnumSituacaoNotaFiscal::cancelada) return true;
        // Success is judged by the status of the note the service returns, not by the call merely
        // finishing. The local note is moved away here and must not be read afterwards.
        return notas_->cancelar(std::move(*nota)).situacao == EnumSituacaoNotaFiscal::cancelada;
    }

private:
    std::shared_ptr<NotaFiscalService> notas_;
};

template <typename I>
std::shared_ptr<I> seHouver(Injector& inj)
{
    // Gives null for an unbound type, which is how optional collaborators stay absent; each caller
    // has to test for null or supply its own default.
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

// The screen the sale screen serves: the dashboard for the counter (the tables screens and the
// delivery desk join when they exist).
void sairDoPdv(const std::shared_ptr<Router>& router)
{
    if (!router) return;
    try {
        // Matches by prefix, so a dashboard page with a longer path also ends the popping.
        router->popUntil([](const QString& rota) { return rota.startsWith(QStringLiteral("/dashboard")); });
        // If the path still begins with /pdv after the pops, the dashboard is opened outright, so
        // that leaving does not end on a sale page again.
        if (router->currentPath().startsWith(QStringLiteral("/pdv"))) router->navigate(QStringLiteral("/dashboard/"));
    } catch (const std::exception& e) {
        // A navigation failure is logged and goes no further, since the caller is only a leave
        // callback.
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

}  // namespace

// Builds the callbacks that a failed note's steps use to correct the data and try again.
// servicosFinalizacao copies them into the finishing services, so a change here also reaches the
// sale screen. The page opener is set only when a Router is bound.
StepNotaFiscalPaginas::Fontes fontesTrailNotaFiscal(Injector& inj)
{
    StepNotaFiscalPaginas::Fontes t;
    t.configNfe = &NfeConfigModule::abrirEVerificarEmissao;
    if (inj.isBound<Router>()) {
        // Held weakly, so that the stored callback does not prolong the router's life.
        std::weak_ptr<Router> router = inj.get<Router>();
        t.abrir = [router](const QString& rota, const QVariantMap& argumentos) -> QCoro::Task<QVariant> {
            auto r = router.lock();
            // With the router gone the answer is an invalid QVariant, as if the page had returned
            // nothing.
            if (!r) co_return QVariant();
            auto push = r->push(rota, argumentos);
            co_return co_await std::move(push);
        };
    }
    t.produtos = [](const QStringList& ids) {
        QueryOptions o;
        QStringList marcas;
        for (const QString& id : ids) {
            // One placeholder for each id, with the arguments added in the same order: three ids
            // give `produto.id_produto IN (?,?,?)` and three values. Binding the ids keeps their
            // text out of the SQL. An empty list gives `IN ()`, which SQLite accepts and which
            // matches no row.
            marcas << QStringLiteral("?");
            o.whereArgs << id;
        }
        o.where = QStringLiteral("produto.id_produto IN (%1)").arg(marcas.join(QLatin1Char(',')));
        return ProdutoRepositoryLocal().getFull(o);
    };
    // Without the synchronisation's service an active centralised base refuses the write.
    t.salvarNcm = [sinc = seHouver<IProdutoSincService>(inj)](const ProdutoDto& p) {
        ProdutoService(std::make_shared<ProdutoRepositoryLocal>(), sinc).updateNcm({p});
    };
    t.salvarCest = [sinc = seHouver<IProdutoSincService>(inj)](const ProdutoDto& p) {
        ProdutoService(std::make_shared<ProdutoRepositoryLocal>(), sinc).updateCest({p});
    };
    t.formulario = [clientes = seHouver<ClienteService>(inj)](QWidget* context, std::optional<VendaClienteDto> inicial)
        -> QCoro::Task<std::optional<VendaClienteDto>> {
        PdvClienteDeliveryController::Entrada e;
        e.clientes = clientes;
        // The form asks for both the document and the address, because it is opened here to
        // complete the recipient of a note.
        e.camposRequeridos = {CampoRequerido::cpfCnpj, CampoRequerido::endereco};
        e.vendaCliente = VendaClienteStoreFactory::fromDto(inicial);
        e.dadosNotaFiscal = true;
        auto form = PdvClienteDeliveryWidget::show(context, std::move(e));
        std::shared_ptr<VendaClienteStore> r = co_await std::move(form);
        // A null store means the form was left without a choice. It becomes an empty optional, so
        // the caller can tell it from a customer with blank fields.
        if (!r) co_return std::nullopt;
        co_return r->toDto();
    };
    return t;
}

namespace {

// The payment page's element for the sale's pending payment order: the service's answer, the
// paired terminal's name by serial, the sale's saves.
std::shared_ptr<OrdemPagamentoLoadController> ordensPagamentoPdv(Injector& inj)
{
    // Both are resolved now but kept weakly: the hooks below are stored in a long-lived controller
    // and should not be what keeps the sales service or the sale controller alive.
    std::weak_ptr<IVendaService> vendas = inj.get<IVendaService>();
    std::weak_ptr<PdvController> pdv = inj.get<PdvController>();
    auto terminais = std::make_shared<OrdemPagamentoConfigPosRepository>();
    OrdemPagamentoServicos::Ganchos g;
    g.nomeAplicativoPorSerial = [terminais](const QString& serial) -> std::optional<QString> {
        const auto pos = terminais->getBySerial(serial);
        // An unpaired serial gives no name rather than an empty one.
        return pos ? std::optional(pos->nome) : std::nullopt;
    };
    g.idDispositivo = [pdv] {
        auto c = pdv.lock();
        // An empty id stands for a controller that no longer exists.
        return c ? c->idDispositivoAtual() : QString();
    };
    g.salvarVenda = [vendas](std::shared_ptr<VendaStore> venda) {
        auto s = vendas.lock();
        if (!s || !venda) return;
        VendaDto dto = venda->toDto();
        const VendaDto salva = s->saveOrUpdate(dto);
        // The stored version goes back to the open sale, so the next toDto carries the version of
        // the row just written. Without this, a second save would present the older number.
        venda->versao = salva.versao;
    };
    g.atualizarVendaOrdemPagamento = [vendas](std::shared_ptr<VendaStore> venda, std::shared_ptr<VendaOrdemPagamentoStore> ordem) {
        auto s = vendas.lock();
        if (!s || !venda || !ordem) return;
        VendaDto dto = venda->toDto();
        s->atualizarVendaOrdemPagamento(dto, ordem->toDto());
        // Here the version is read from `dto` after the call, not from a returned sale as in
        // salvarVenda. That is why `dto` is a named variable and not a temporary built in the
        // argument list.
        venda->versao = dto.versao;
    };
    auto servico = std::make_shared<VendaOrdemPagamentoService>(std::make_shared<VendaOrdemPagamentoRepositoryLocal>());
    return std::make_shared<OrdemPagamentoLoadController>(std::make_shared<OrdemPagamentoServicos>(servico, std::move(g)));
}

// Card and PIX charges on the terminals paired with this device, each over a hub of its own.
std::shared_ptr<PdvPagamentoIntegradoTransacao> cobrancaPos(Injector& inj)
{
    // Each call builds a new object. Finishing, the recovery on the page, the payment host and the
    // module's cancellation therefore have separate instances and share no state through them.
    PdvPagamentoIntegradoTransacao::Dependencias d;
    d.pos = std::make_shared<PagamentoIntegradoPOSService>();
    const PagamentoHubFabrica fabrica = PagamentoHubFabrica::ligar(inj, std::make_shared<PagamentoIntegradoConfigService>());
    // The factory is captured by value, so its dependencies stay available each time a charge asks
    // for a new hub.
    d.novoHub = [fabrica] { return PagamentoHub::novo(fabrica.dependencias); };
    std::weak_ptr<IClienteHubAtual> cliente = fabrica.dependencias.cliente;
    d.cliente = [cliente]() -> std::optional<ClienteHubDto> {
        auto c = cliente.lock();
        return c ? c->clienteHubAtual() : std::nullopt;
    };
    d.contexto = []() -> QWidget* {
        // Picks a window to parent the dialogs. Qt reports no active window while another
        // application has the focus, so the first visible top-level window is the second choice,
        // and null is left when none is visible.
        if (QWidget* w = QApplication::activeWindow()) return w;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible()) return t;
        return nullptr;
    };
    // The terminal's receipt after a charge, when a printer is on and the receipts settings ask.
    if (auto comprovantes = seHouver<IComprovanteService>(inj))
        d.imprimir = [comprovantes](VendaFormaPagamentoDto pagamento) -> QCoro::Task<void> {
            // The printer is tested first, which spares the settings read when nothing could
            // print. The settings are read at each charge, so a changed option applies to the next
            // one without rebuilding this object.
            if (!comprovantes->temImpressoraHabilitada()) co_return;
            const ConfigComprovantesDto config = ConfigComprovantesService().getConfig();
            if (!config.habilitadoTransacaoPOS) co_return;
            co_await comprovantes->imprimirComprovanteTransacaoPOS(std::move(pagamento), config.habilitadoLogoEmpresa);
        };
    return std::make_shared<PdvPagamentoIntegradoTransacao>(std::move(d));
}

// What finishing reads of the application: the logged operator, the environment and the
// printer of this device.
PdvFinalizacaoServicos servicosFinalizacao(Injector& inj)
{
    // Gathers the collaborators for PdvController::setFinalizacao. Optional ones stay null when
    // their service is not bound, while IVendaService is required and resolved directly.
    PdvFinalizacaoServicos f;
    f.vendas = inj.get<IVendaService>();
    f.clientes = seHouver<ClienteService>(inj);
    // An unbound service leaves the weak pointer empty, so the callbacks below handle "not bound"
    // and "already destroyed" through the same failed lock.
    std::weak_ptr<ISessaoOperador> app = seHouver<ISessaoOperador>(inj);
    std::weak_ptr<INfeConfigAtual> nfe = seHouver<INfeConfigAtual>(inj);
    std::weak_ptr<IEmpresaAtual> empresa = seHouver<IEmpresaAtual>(inj);
    f.ambiente.operador = [app]() -> std::optional<OperadorDto> {
        auto c = app.lock();
        return c ? c->operador.peek() : std::nullopt;
    };
    f.ambiente.operadorAdmin = [app] {
        auto c = app.lock();
        // A missing session answers true, so a device without operators is not held back by
        // administrator checks. The operator callback above gives none in the same case.
        return !c || c->operadorAdmin();
    };
    f.ambiente.modoHomologacao = [nfe] {
        auto c = nfe.lock();
        // Without fiscal settings the answer is false, the same as for a device that is not in
        // homologation.
        return c && c->modoHomologacao.peek();
    };
    f.ambiente.deveMostrarDialogProducao = [empresa, nfe] {
        auto e = empresa.lock();
        auto n = nfe.lock();
        // The order of the tests matters: the company data is dereferenced only after both owners
        // and the data itself are known to exist. If one is missing, the dialog is not asked for.
        return e && n && e->dadosEmpresa.peek() && e->dadosEmpresa.peek()->deveMostrarDialogProducao(n->modoHomologacao.peek());
    };
    f.ambiente.coletaVenda = [](bool emGrid, const VendaDto& v) { ColetaDadosUtil::venda(emGrid, v); };
    // The emitter needs the concrete VendaService, not just its interface. With another
    // implementation of IVendaService bound, the cast gives null and no emitter is set.
    if (auto vendas = std::dynamic_pointer_cast<VendaService>(f.vendas)) f.emissor = std::make_shared<PdvEmissorNotaFiscal>(vendas);
    const StepNotaFiscalPaginas::Fontes trail = fontesTrailNotaFiscal(inj);
    f.configNfe = trail.configNfe;
    f.abrirPagina = trail.abrir;
    f.produtos = trail.produtos;
    f.salvarNcm = trail.salvarNcm;
    f.salvarCest = trail.salvarCest;
    f.formularioCliente = trail.formulario;
    // The settings are read when finishing asks and not while the services are assembled, so a
    // change made with the sale screen open still counts. The attendance number below works the
    // same way.
    f.limiteConsumo = [] { return PdvConfigLeitura::limiteConsumo(); };
    f.numeroAtendimento = [] { return PdvConfigLeitura::numeroAtendimento(); };
    f.qtdVendasCliente = [](const QString& id) -> std::optional<int> { return VendaRepositoryLocal().getQtdVendasPorCliente(id); };
    if (auto comprovantes = seHouver<IComprovanteService>(inj))
        f.comprovantes = std::make_shared<PdvComprovantesAutomaticos>(std::move(comprovantes), std::make_shared<NotaFiscalImpressaoLeituraLocal>(),
                                                                      std::make_shared<NfeConfigImpressaoLeituraLocal>(seHouver<INfeConfigService>(inj)));
    f.cobranca = cobrancaPos(inj);
    // PdvGavetaImpressora calls this reader at every opening, so a newly configured printer is
    // used from the next sale on.
    f.gaveta = std::make_shared<PdvGavetaImpressora>([] {
        return ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).getFirst();
    });
    return f;
}

// Builds the page for both the counter route and the edit route, which differ only in `args`. The
// environment must be complete before it is moved into the page, and the ligar... calls need the
// finished page, so the order of the steps is fixed.
QWidget* criarPagina(const RouteArgs& a, PdvPageArgs args)
{
    Injector& inj = *a.injector;
    // The controller is a singleton of the injector, so opening the page again finds the same one
    // and the state it holds.
    auto controller = inj.get<PdvController>();
    PdvPageAmbiente amb;
    amb.supervisor = seHouver<ISolicitarPermissaoAdmin>(inj);
    // Must come before the page is created, since it fills `amb`, which is then moved away.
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
    PdvFinalizacaoUi::Ambiente fin;
    // Copied here while `amb` is still whole; after the move into the page its callbacks can no
    // longer be relied on. Without a Router it is empty in both.
    fin.abrir = amb.abrir;
    // Saving an attendance leaves for the grid it came from.
    if (inj.isBound<Router>()) {
        std::weak_ptr<Router> router = inj.get<Router>();
        fin.sair = [router] { voltarAosAtendimentosPdv(router.lock()); };
    }
    fin.operadores = seHouver<IOperadorService>(inj);
    fin.clientes = seHouver<ClienteService>(inj);
    auto* page = new PdvPage(controller, std::move(args), std::move(amb));
    new PdvFinalizacaoUi(page, controller, std::move(fin));
    // Becomes null when the page is destroyed, which lets the deferred and suspended code below
    // notice that the screen has closed.
    QPointer<PdvPage> p(page);
    // After the first frame, as the page opens; then the charges a killed run left unsaved.
    std::shared_ptr<PdvPagamentoIntegradoTransacao> pendentes = cobrancaPos(inj);
    // A zero delay runs this on a later turn of the event loop, once this function has returned
    // the page. With the page as context object, the timer does not fire if the page is destroyed
    // first.
    QTimer::singleShot(0, page, [p, controller, pendentes] {
        if (!p) return;
        // The values come in as parameters because this lambda is a temporary: it is gone when the
        // coroutine first suspends, while the parameters stay in the coroutine's frame.
        detach([](QPointer<PdvPage> p, std::shared_ptr<PdvController> c, std::shared_ptr<PdvPagamentoIntegradoTransacao> pendentes) -> QCoro::Task<void> {
            co_await p->init();
            // The page may have closed while init was suspended. The recovery also needs the
            // negotiation state, since it replaces the controller's current sale.
            if (!p || !c->isNegociacao()) co_return;
            co_await pendentes->recuperarPendentes(p, [c, p](VendaDto venda) -> QCoro::Task<void> {
                // The recovered sale becomes the current one before payment opens, because
                // pagamento takes no sale and works on the controller's.
                c->venda = VendaStoreFactory::fromDto(venda);
                std::exception_ptr falha;
                try {
                    co_await c->pagamento(false, false);
                } catch (...) {
                    // C++ does not allow co_await inside a catch handler, so the error is carried
                    // out of it and shown afterwards, provided the page still exists.
                    falha = std::current_exception();
                }
                if (falha && p) co_await ErrorDialog::show(p, falha);
            });
        }(p, controller, pendentes));
    });
    // A deleted sale's card charges reversed on their terminals, the cancellation time given back.
    ligarCaixaPdv(inj, controller, page, [pendentes, p](VendaFormaPagamentoDto pagamento) -> QCoro::Task<QDateTime> {
        // The reversal works on a store, not on the DTO: the outcome is read back from this same
        // store after the await.
        FormaPagamentoPtr store = VendaFormaPagamentoStoreFactory::fromDto(pagamento);
        co_await pendentes->cancelarTransacao(p, store);
        const auto t = store->transacao.peek();
        // An await that ends without an exception does not yet prove the reversal. Unless the
        // transaction now stands as cancelled, the caller gets an error and no time.
        if (!t || !t->cancelada()) throw AppException(QStringLiteral("Não foi possível cancelar a transação."));
        // Relies on a cancelled transaction having its deletion time set, which is the time handed
        // back here.
        co_return *t->base.dataHoraDeletado;
    });
    ligarDescontoPdv(inj, controller, page);
    ligarComplementosPdv(inj, controller, page);
    ligarMenuPdv(inj, controller, page);
    return page;
}

}  // namespace

// The same reversal as the one criarPagina wires, for callers that have no sale page: the window
// passed is null. The returned function owns the charging object, so it must be kept until the
// task it started has ended.
std::function<QCoro::Task<QDateTime>(VendaFormaPagamentoDto)> PdvModule::cancelamentoTransacaoPos(Injector& inj)
{
    std::shared_ptr<PdvPagamentoIntegradoTransacao> pos = cobrancaPos(inj);
    return [pos](VendaFormaPagamentoDto pagamento) -> QCoro::Task<QDateTime> {
        FormaPagamentoPtr store = VendaFormaPagamentoStoreFactory::fromDto(pagamento);
        co_await pos->cancelarTransacao(nullptr, store);
        const auto t = store->transacao.peek();
        if (!t || !t->cancelada()) throw AppException(QStringLiteral("Não foi possível cancelar a transação."));
        co_return *t->base.dataHoraDeletado;
    };
}

// Builds the sales service with its local repository, receivables, error reporting, fiscal sources
// and catalogue. It is the default factory behind IVendaService, and can also be called directly
// by code that has an injector.
std::shared_ptr<VendaService> PdvModule::criarVendaService(Injector& inj)
{
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    d.contas = seHouver<IContaPagarReceberService>(inj);
    // Receivables are needed in any case, so an unbound service is replaced by a local default
    // instead of staying null.
    if (!d.contas) d.contas = std::make_shared<ContaPagarReceberService>();
    d.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    // The note of a sale: the settings and certificate the global state holds.
    std::weak_ptr<INfeConfigAtual> app = seHouver<INfeConfigAtual>(inj);
    // The fiscal sources take the concrete notes service. The result is null when none is bound or
    // when the bound one is of another type.
    auto notas = std::dynamic_pointer_cast<NotaFiscalService>(seHouver<INotaFiscalService>(inj));
    d.fiscal = VendaNotaFiscalFontes::locais(
        [app]() -> std::optional<NfeConfigDto> {
            auto c = app.lock();
            return c ? c->nfeConfigDto() : std::nullopt;
        },
        [app]() -> std::optional<Certificate> {
            auto c = app.lock();
            if (!c) return std::nullopt;
            // The certificate is instantiated on first need. The getter is asked again afterwards
            // because the attempt may still leave none, and the caller then receives an empty
            // optional.
            if (!c->certificadoDigital()) c->atualizarInstanciaCertificadoDigital();
            return c->certificadoDigital();
        },
        std::move(notas));
    // The sale's note is cancelled by the same service that issued it.
    d.notas = std::make_shared<VendaNotaFiscalPeloServico>(d.fiscal->notas);
    // The online catalogue's cancel, bound by the root module.
    d.catalogo = seHouver<IPedidoCatalogoOnline>(inj);
    return std::make_shared<VendaService>(std::move(d));
}

// The guarded registrations give way to a binding that already exists, so a root module that
// registers first decides the implementation. The unguarded ones belong to this module and are
// registered each time binds runs.
void PdvModule::binds(Injector& i)
{
    if (!i.isBound<ClienteService>()) i.bindLazySingleton<ClienteService>([] { return std::make_shared<ClienteService>(); });
    if (!i.isBound<IVendaService>())
        i.bindLazySingleton<IVendaService>([](Injector& inj) -> std::shared_ptr<IVendaService> { return PdvModule::criarVendaService(inj); });
    i.bindLazySingleton<IPdvProdutoService>([] { return std::make_shared<PdvProdutoService>(std::make_shared<ProdutoRepositoryLocal>()); });
    if (!i.isBound<IFechamentoCaixaService>())
        i.bindLazySingleton<IFechamentoCaixaService>([] { return FechamentoCaixaService::criar(); });
    if (!i.isBound<IBalancaCheckoutConfigService>())
        i.bindLazySingleton<IBalancaCheckoutConfigService>(
            [] { return std::make_shared<BalancaCheckoutConfigService>(std::make_shared<BalancaCheckoutConfigRepositoryLocal>()); });
    i.bindLazySingleton<IPdvAmbiente>([](Injector& inj) { return std::make_shared<PdvAmbienteApp>(seHouver<ISessaoOperador>(inj)); });
    // The supervisor prompt is registered only if both services it needs are bound at this moment,
    // so their modules have to be bound earlier. Otherwise seHouver later gives null wherever a
    // supervisor is looked up.
    if (!i.isBound<ISolicitarPermissaoAdmin>() && i.isBound<IOperadorService>() && i.isBound<ILogAutenticacaoService>())
        i.bindLazySingleton<ISolicitarPermissaoAdmin>([](Injector& inj) {
            std::weak_ptr<ISessaoOperador> app = seHouver<ISessaoOperador>(inj);
            return std::make_shared<SolicitarPermissaoAdmin>(
                inj.get<IOperadorService>(), inj.get<ILogAutenticacaoService>(), [app]() -> std::optional<QString> {
                    auto c = app.lock();
                    // With nobody logged in there is no operator id to give, so the prompt gets an
                    // empty optional.
                    if (!c || !c->operador.peek()) return std::nullopt;
                    return c->operador.peek()->base.id;
                });
        });
    i.bindLazySingleton<PdvController>([](Injector& inj) {
        // Services resolved with `get` are registered by this module or bound before it, while
        // those resolved with seHouver may be null and the controller receives them as such.
        PdvController::Servicos s;
        s.dadosEmpresa = seHouver<IDadosEmpresaService>(inj);
        s.produtos = inj.get<IPdvProdutoService>();
        s.fechamentoCaixa = inj.get<IFechamentoCaixaService>();
        s.appConfig = seHouver<IAppConfigService>(inj);
        s.ambiente = inj.get<IPdvAmbiente>();
        s.nfeConfig = seHouver<INfeConfigService>(inj);
        s.configMesasComandas = seHouver<IConfigMesasComandasService>(inj);
        s.configBalancaEtiquetadora = seHouver<IConfigBalancaEtiquetadoraService>(inj);
        s.balancaCheckoutConfig = inj.get<IBalancaCheckoutConfigService>();
        auto controller = std::make_shared<PdvController>(std::move(s));
        // The three setters run before the factory returns, so whoever resolves the controller
        // finds finishing, discounts and attendances already in place.
        controller->setFinalizacao(servicosFinalizacao(inj));
        controller->setDesconto(servicosDescontoPdv(inj));
        controller->setAtendimento(servicosAtendimentoPdv(inj));
        return controller;
    });
    i.bindLazySingleton<PdvPagamentoHost>([](Injector& inj) {
        PdvPagamentoHost::Ambiente a;
        a.instituicoes = seHouver<IInstituicaoFinanceiraService>(inj);
        // The payment host is never given a null institutions service: an unbound one is replaced
        // by a default instance.
        if (!a.instituicoes) a.instituicoes = std::make_shared<InstituicaoFinanceiraService>();
        a.supervisor = seHouver<ISolicitarPermissaoAdmin>(inj);
        a.corDestaque = corDestaqueDescontoPdv(inj);
        std::weak_ptr<ISessaoOperador> app = seHouver<ISessaoOperador>(inj);
        a.permissoes.operadorAdmin = [app] {
            auto c = app.lock();
            // The same rule as in servicosFinalizacao: no session counts as an administrator. Both
            // places must change together, or payment and finishing would judge the same operator
            // differently.
            return !c || c->operadorAdmin();
        };
        a.permissoes.loadPermissoes = [app]() -> std::optional<PermissoesDto> {
            auto c = app.lock();
            // Hands over the permissions the session holds at that moment and does not start a
            // load itself.
            return c ? c->permissoes : std::nullopt;
        };
        if (inj.isBound<Router>()) {
            std::weak_ptr<Router> router = inj.get<Router>();
            a.voltarAoCaixa = [router] {
                // Pops back to the counter by exact comparison, with and without the final slash.
                // A prefix test like the one in sairDoPdv would already stop at a deeper page such
                // as /pdv/buscar.
                if (auto r = router.lock())
                    r->popUntil([](const QString& rota) { return rota == QStringLiteral("/pdv/") || rota == QStringLiteral("/pdv"); });
            };
            a.voltarAosAtendimentos = [router] { voltarAosAtendimentosPdv(router.lock()); };
        }
        // One charging object serves every reversal made through this host, and the callback below
        // keeps it alive.
        auto cobranca = cobrancaPos(inj);
        a.cancelarTransacaoPos = [cobranca](QWidget* context, std::shared_ptr<VendaFormaPagamentoStore> pagamento) {
            return cobranca->cancelarTransacao(context, std::move(pagamento));
        };
        a.qrCodePix = qrCodePixPdv(inj);
        a.ordensPagamento = ordensPagamentoPdv(inj);
        // Resolves the controller singleton the page also uses; ordensPagamentoPdv has already
        // asked for it just above, so it exists by now.
        return std::make_shared<PdvPagamentoHost>(inj.get<PdvController>(), std::move(a));
    });
    bindResumoVenda(i);
    // The side menu's bill closing (payment page F7).
    bindMesaComandaService(i);
    bindTransferenciaProdutos(i);
}

std::vector<ModuleRoute> PdvModule::routes() const
{
    // Declares the routes of the sale module. The counter route and `atualizar` both end in
    // criarPagina, and the payment routes are appended at the end because they come from a
    // function that needs the host.
    std::vector<ModuleRoute> rotas{
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) -> QWidget* {
                               PdvPageArgs args;
                               // Opened without data, the route keeps the defaults of PdvPageArgs,
                               // which is the plain counter case.
                               if (!a.data.isEmpty()) {
                                   // A missing type falls back to 1. The number is cast without a
                                   // range check, so the caller must pass a valid value of
                                   // EnumTipoVenda.
                                   args.tipoVenda = static_cast<EnumTipoVenda>(a.data.value(QStringLiteral("tipoVenda"), 1).toInt());
                                   // QVariant gives a null pointer when the key is missing or
                                   // holds another type, so an absent sale arrives as null.
                                   args.venda = a.data.value(QStringLiteral("venda")).value<std::shared_ptr<VendaStore>>();
                                   args.vendaCliente =
                                       a.data.value(QStringLiteral("vendaCliente")).value<std::shared_ptr<VendaClienteStore>>();
                                   const QVariant status = a.data.value(QStringLiteral("statusMesaComanda"));
                                   // Tested before the conversion because toInt would turn a
                                   // missing status into 0, which could not be told from a status
                                   // that really is 0.
                                   if (status.isValid() && !status.isNull()) args.statusMesaComanda = status.toInt();
                               }
                               return criarPagina(a, std::move(args));
                           }),
        rotaFechamentoCaixaPdv(),
        rotaVendaTaxaServico(),
        rotaCustomizacaoPdv(),
        rotaResumoVenda(),
        ModuleRoute::nested(QStringLiteral("/buscar"), [] { return std::make_shared<PdvListagemModule>(); }),
        // A charge on the device's own card terminal; no sale flow opens it.
        ModuleRoute::nested(QStringLiteral("/transacao"), [] { return std::make_shared<TransacaoModule>(); }),
        ModuleRoute::child(QStringLiteral("atualizar"),
                           [](const RouteArgs& a) -> QWidget* {
                               PdvPageArgs args;
                               args.venda = a.data.value(QStringLiteral("venda")).value<std::shared_ptr<VendaStore>>();
                               // The type follows from the sale being edited and is not read from
                               // the route data. Without a sale the default type stays.
                               if (args.venda) args.tipoVenda = args.venda->tipoVenda.peek();
                               return criarPagina(a, std::move(args));
                           }),
    };
    // The host is resolved when a payment route asks for it, not while the routes are listed. The
    // reference stays valid after the temporary pointer ends because the injector keeps the
    // singleton.
    for (ModuleRoute& r : pagamentoRoutes([](Injector& inj) -> IPagamentoHost& { return *inj.get<PdvPagamentoHost>(); }))
        rotas.push_back(std::move(r));
    return rotas;
}
