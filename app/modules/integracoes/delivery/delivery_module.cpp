/*
 * Wires the delivery desk into the injector and gives its two routes. The desk's factory looks up
 * its services when the desk is first asked for, and one that is not bound becomes a null, an
 * unset callback or a stand-alone instance. The desk is shared: the pages, the failed-import
 * controller and the two polling interfaces resolve to the same object. Its callbacks hold the
 * router, the session and the current settings weakly and lock them at each call, so they follow
 * the present state and do not keep those objects alive.
 */
#include "modules/integracoes/delivery/delivery_module.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_transmissao_nota_fiscal.h"
#include "modules/integracoes/delivery/pages/delivery_nota_fiscal_ui.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/integracoes/delivery/controllers/delivery_ui_padrao.h"
#include "modules/integracoes/delivery/controllers/integracoes_pedido_error_controller.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"
#include "modules/integracoes/delivery/pages/delivery_page.h"
#include "modules/integracoes/delivery/pages/delivery_pedido_page.h"
#include "modules/integracoes/delivery/services/aviso_sonoro.h"
#include "modules/nota_fiscal/conectividade_por_par.h"
#include "shared/api/service_urls.h"
#include "modules/integracoes/delivery/services/delivery_service.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/configuracao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"
#include "modules/pdv/components/impressao_comprovantes_dialog.h"
#include "modules/pdv/components/pdv_cliente_delivery.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"
#include "modules/pdv/pdv_module.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/operador/sessao_operador.h"
#include "modules/operador/services/operador_service.h"
#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "shared/exceptions/shared_exceptions.h"
#include "modules/pdv/pdv_module_resumo.h"
#include "modules/pdv/submodules/venda/services/venda_compartilhamento.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "shared/classes/background.h"
#include <tuple>
#include "modules/pdv/services/reimpressao_comprovantes.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

namespace {

// Turns an unbound service into null, so the desk can be built whatever the other modules have
// bound; who uses the pointer must check it.
template <typename I>
std::shared_ptr<I> seLigado(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

// Runs on the UI thread (the synchronisation writes from its own).
void naTela(std::function<void()> f)
{
    // Queued even when called on the UI thread, so the function runs on a later turn of the event
    // loop; without an application object it is dropped.
    if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

}  // namespace

// The factories depend on one another only when they run: the desk's asks for the delivery service
// and the order controller, and the failed-import one asks for the desk. A get of the
// failed-import controller from inside the desk's factory would close a circle.
void DeliveryModule::binds(Injector& i)
{
    // One instance serves the desk and both pages, so they see the same open order and loading
    // flag.
    i.bindLazySingleton<DeliveryPedidoController>([] { return std::make_shared<DeliveryPedidoController>(); });
    i.bindLazySingleton<DeliveryService>([](Injector& inj) {
        DeliveryService::Dependencias d;
        d.sinc = seLigado<IVendaSincConsulta>(inj);
        return std::make_shared<DeliveryService>(std::move(d));
    });
    i.bindLazySingleton<DeliveryController>([](Injector& inj) {
        DeliveryController::Dependencias d;
        d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        d.vendaService = PdvModule::criarVendaService(inj);
        d.configuracaoCatalogo = seLigado<IConfiguracaoCatalogoRepositoryLocal>(inj);
        d.configuracaoIFood = seLigado<IConfiguracaoIFoodRepositoryLocal>(inj);
        d.erros = seLigado<IIntegracoesPedidoErrorRepositoryLocal>(inj);
        d.orderService = seLigado<IOrderIFoodService>(inj);
        d.dispositivos = seLigado<IDispositivoClienteService>(inj);
        d.comprovantes = seLigado<IComprovanteService>(inj);
        d.configComprovantes = seLigado<IConfigComprovantesService>(inj);
        d.ordemPagamentoApi = std::make_shared<OrdemPagamentoApiService>(
            std::make_shared<VendaOrdemPagamentoService>(std::make_shared<VendaOrdemPagamentoRepositoryLocal>()));
        // Bound in this same method, so these two are fetched without the check for a binding.
        d.deliveryService = inj.get<DeliveryService>();
        d.pedidoController = inj.get<DeliveryPedidoController>();
        d.aviso = seLigado<IAvisoSonoro>(inj);
        d.ui = std::make_shared<DeliveryUiPadrao>(seLigado<Router>(inj));
        d.flagsNotaFiscal = []() -> std::optional<std::pair<bool, bool>> {
            // Read from the local table at each call, so a change in the settings shows without
            // rebuilding the desk.
            const auto c = NfeConfigRepositoryLocal().getFirst();
            if (!c) return std::nullopt;
            // The first flag tells whether a certificate file is there, the second whether the
            // settings are enabled on top of it. A certificate with disabled settings gives true
            // and false; no file gives false twice, whatever the settings say.
            const bool certificado = c->certificadoDigital && c->certificadoDigital->certificadoDigitalArquivo;
            return std::make_pair(certificado, certificado && c->habilitada());
        };
        // Without the iFood settings service merchantIFood stays unset. With it, a merchant
        // service is made here when none is bound, and the callback keeps it alive.
        if (auto config = seLigado<IConfiguracaoIFoodService>(inj)) {
            std::shared_ptr<IMerchantIFoodService> merchants = seLigado<IMerchantIFoodService>(inj);
            if (!merchants) merchants = std::make_shared<MerchantIFoodService>(config);
            d.merchantIFood = [merchants](std::optional<QString> id) { return IFoodMerchantDataStoreFactory::get(merchants, id); };
        }
        // The two callbacks come from one service, so they are either both set or both unset.
        if (auto sinc = seLigado<ISincronizacaoIFoodService>(inj)) {
            d.sincronizarIFood = [sinc] { sinc->sincronizar(); };
            d.pendentesIFood = [sinc] { return sinc->quantidadeItensParaSincronizar(); };
        }
        if (auto servicos = seLigado<ServicosEntidades>(inj)) {
            // Weak, so the desk does not keep the sale synchronisation alive; subscribing after it
            // is gone gives back a function that does nothing.
            std::weak_ptr<VendaSincService> vendas = servicos->vendas();
            d.assinarVendasSalvas = [vendas](std::function<void(const VendaDto&)> ouvinte) -> std::function<void()> {
                auto v = vendas.lock();
                if (!v) return [] {};
                // Shared by the queued calls and the unsubscribe function: a call already waiting
                // in the event queue when the listener leaves finds false here and does not reach
                // it.
                auto vivo = std::make_shared<bool>(true);
                v->listenSaved([ouvinte, vivo](const VendaDto& venda) {
                    // The sale is copied into the queued call, since the reference need not last
                    // beyond this callback.
                    naTela([ouvinte, vivo, venda] {
                        if (*vivo) ouvinte(venda);
                    });
                });
                // To be called on the UI thread: the flag is a plain bool and the queued calls
                // read it there.
                return [vendas, vivo] {
                    *vivo = false;
                    if (auto s = vendas.lock()) s->disposeListenSaved();
                };
            };
        }
        // Taken as locals because d is moved into the controller further down, and the lambda
        // needs pointers of its own.
        auto comprovantes = d.comprovantes;
        auto config = d.configComprovantes;
        if (comprovantes && config)
            d.reimprimir = [comprovantes, config](QWidget* contexto, VendaDto venda) -> QCoro::Task<void> {
                // "Buscando dados da venda...": the receivables of the sale, then the dialog.
                const QString id = venda.base.id.value_or(QString());
                // The task is kept in a local and awaited below, and the worker captures only the
                // id, so the sale stays free to be moved afterwards.
                QCoro::Task<std::vector<ContaPagarReceberDto>> lendo = LoadingDialog::inBackground<std::vector<ContaPagarReceberDto>>(
                    contexto, QStringLiteral("Buscando dados da venda..."), [id](LoadingDialogController&) {
                        return ContaPagarReceberService().get(std::nullopt, id);
                    });
                std::vector<ContaPagarReceberDto> contas = co_await std::move(lendo);
                // Built after the receivables have arrived, as it takes them and the sale by move;
                // venda must not be read past this line.
                auto reimpressao = std::make_shared<ReimpressaoComprovantes>(comprovantes, config, std::move(venda), std::nullopt, std::move(contas));
                ImpressaoComprovantesDialog::Dependencias deps;
                // One object does both jobs: it tells which receipts apply and also serves the
                // dialog as its receipt source.
                deps.comprovantes = reimpressao;
                QCoro::Task<void> dialogo = ImpressaoComprovantesDialog::show(contexto, reimpressao->aplicaveis(true), deps);
                co_await std::move(dialogo);
            };
        {
            // The order's receipts as files: the fiscal ones when its note exists, else the non-fiscal
            // ones. The answer is the saved file's path when the system's share mode wrote one.
            std::shared_ptr<VendaCompartilhamento> compartilhamento = compartilhamentoVenda(inj);
            // May be null; the worker below then reads the company through a service of its own.
            std::shared_ptr<IDadosEmpresaService> empresas = seLigado<IDadosEmpresaService>(inj);
            d.compartilhar = [compartilhamento, empresas](QWidget*, VendaDto venda) -> QCoro::Task<QString> {
                // Both ids are copied out first, so the worker needs nothing of the sale, which is
                // moved into the sharing call later.
                const std::optional<QString> idVenda = venda.base.id;
                const QString idNota = venda.idNotaFiscal.value_or(QString()).trimmed();
                auto lendo = Background::run([compartilhamento, empresas, idVenda, idNota] {
                    std::tuple<std::optional<DadosEmpresaDto>, std::vector<ContaPagarReceberDto>, bool> r;
                    std::get<0>(r) = empresas ? empresas->getFirst() : DadosEmpresaService().getFirst();
                    // Without company data the other reads are spared; the error is thrown after
                    // the await, where the empty optional is seen.
                    if (!std::get<0>(r)) return r;
                    if (idVenda) std::get<1>(r) = ContaPagarReceberService().get(std::nullopt, idVenda);
                    // Having a note id is not enough: a sale whose note is not found goes the
                    // non-fiscal way.
                    std::get<2>(r) = !idNota.isEmpty() && compartilhamento->notaExiste(idNota);
                    return r;
                });
                auto [empresa, contas, fiscal] = co_await std::move(lendo);
                if (!empresa) throw AppException(QStringLiteral("Dados empresa não cadastrado."));
                std::optional<SharePluginResponse> r;
                if (fiscal) {
                    // The sale, the company and the receivables are moved into the call, so
                    // neither branch may use them again after it.
                    auto t = compartilhamento->compartilharNFCeOuRecebimento(std::move(venda), std::move(*empresa), std::move(contas));
                    r = co_await std::move(t);
                } else {
                    auto t = compartilhamento->compartilharVendaNaoFiscal(std::move(*empresa), std::move(contas), std::move(venda));
                    r = co_await std::move(t);
                }
                // Any other ending, a missing response or a blank location included, answers with
                // an empty text.
                if (r && r->mode == EnumSharingMode::SO && r->location && !r->location->trimmed().isEmpty()) co_return *r->location;
                co_return QString();
            };
        }
        {
            // Cancelling needs the operator's right, or an administrator's authorisation.
            std::weak_ptr<ISessaoOperador> sessao = seLigado<ISessaoOperador>(inj);
            std::shared_ptr<ISolicitarPermissaoAdmin> supervisor = seLigado<ISolicitarPermissaoAdmin>(inj);
            // A bound supervisor goes first. One is made here only when both services it needs are
            // bound; otherwise it stays null, and an operator without the right is simply refused.
            if (!supervisor && inj.isBound<IOperadorService>() && inj.isBound<ILogAutenticacaoService>())
                supervisor = std::make_shared<SolicitarPermissaoAdmin>(inj.get<IOperadorService>(), inj.get<ILogAutenticacaoService>(),
                                                                       [sessao]() -> std::optional<QString> {
                                                                           // The operator is read when the question comes up,
                                                                           // not when the desk is built, so a change of
                                                                           // operator in between is followed.
                                                                           auto s = sessao.lock();
                                                                           if (!s || !s->operador.peek()) return std::nullopt;
                                                                           return s->operador.peek()->base.id;
                                                                       });
            d.autorizarCancelamento = [sessao, supervisor](QWidget* contexto, QString detalhes, QString mensagem) -> QCoro::Task<bool> {
                auto s = sessao.lock();
                // Without a session there is no operator whose right could be checked, so the
                // answer is no.
                if (!s) co_return false;
                bool precisaAdmin = false;
                try {
                    s->verificaOperadorPodeCancelar();
                } catch (const OperadorNaoPodeCancelarException&) {
                    // Only this exception leads to the administrator; another one passes on to the
                    // caller. The flag carries the outcome out of the handler, where no co_await
                    // may stand.
                    precisaAdmin = true;
                }
                if (!precisaAdmin) co_return true;
                if (!supervisor) co_return false;
                QCoro::Task<bool> t = supervisor->solicitar(contexto, detalhes, mensagem, EnumTipoAutenticacao::cancelamentoVenda);
                co_return co_await std::move(t);
            };
        }
        {
            // The order's note on the desk, issued by the same sale service and trail as at the counter.
            DeliveryTransmissaoNotaFiscal::Dependencias n;
            // The note flow takes the concrete service, so a sale service of another type gives
            // null here and leaves the fiscal step without one.
            n.vendaFiscal = std::dynamic_pointer_cast<VendaService>(d.vendaService);
            n.clientes = seLigado<ClienteService>(inj);
            // Made here when none is bound, so the flow wired below has a customer service for the
            // buyer's document, and the dialogs use the same one.
            if (!n.clientes) n.clientes = std::make_shared<ClienteService>();
            // Locked inside each callback, so the flow asks about the settings in force when a
            // note is issued, not those of the time the desk was built.
            std::weak_ptr<INfeConfigAtual> nfe = seLigado<INfeConfigAtual>(inj);
            std::weak_ptr<IEmpresaAtual> empresa = seLigado<IEmpresaAtual>(inj);
            n.nfeConfig = [nfe]() -> std::optional<NfeConfigDto> {
                auto c = nfe.lock();
                return c ? c->nfeConfigDto() : std::nullopt;
            };
            n.modoHomologacao = [nfe] {
                auto c = nfe.lock();
                // With the settings object gone the answer is false, and the homologation question
                // is not asked.
                return c && c->modoHomologacao.peek();
            };
            n.deveMostrarDialogProducao = [empresa, nfe] {
                auto e = empresa.lock();
                auto c = nfe.lock();
                // The company decides, given the current environment; when the settings or the
                // company data are missing the question is left out.
                return e && c && e->dadosEmpresa.peek() && e->dadosEmpresa.peek()->deveMostrarDialogProducao(c->modoHomologacao.peek());
            };
            n.ufEmpresa = [empresa] {
                auto e = empresa.lock();
                // Each link is tested before the next is read, so missing company data or a
                // missing city gives an empty text, as a city without siglaEstado does.
                if (!e || !e->dadosEmpresa.peek() || !e->dadosEmpresa.peek()->endereco.cidade) return QString();
                return e->dadosEmpresa.peek()->endereco.cidade->siglaEstado.value_or(QString());
            };
            // Collected while the desk is being built and captured by value, so the callback does
            // not hold the injector, which is only a reference here.
            const StepNotaFiscalPaginas::Fontes fontes = fontesTrailNotaFiscal(inj);
            n.trail = [fontes](std::function<VendaDto()> venda, StepNotaFiscalPaginas::SalvarCliente salvar) {
                return StepNotaFiscalPaginas::trail(fontes, std::move(venda), std::move(salvar));
            };
            // Copied before n is moved into the flow below, as the dialogs factory needs a pointer
            // of its own.
            auto clientes = n.clientes;
            n.ui = [clientes](QWidget* contexto) -> std::shared_ptr<IDeliveryNotaFiscalUi> {
                // A new set of dialogs for each run, tied to the screen that the action came from.
                return std::make_shared<DeliveryNotaFiscalUiPadrao>(contexto, clientes);
            };
            // The lambda owns the flow, which must stay alive during a run: transmitir is a
            // coroutine and still reads its dependencies after it has been suspended.
            d.transmissaoNotaFiscal = [fluxo = std::make_shared<DeliveryTransmissaoNotaFiscal>(std::move(n))](
                DeliveryController& desk, QWidget* contexto, std::shared_ptr<VendaStore> pedido) {
                return fluxo->transmitir(desk, contexto, std::move(pedido));
            };
            // A new order starts with its customer form; "PULAR" goes on without one.
            std::weak_ptr<Router> router = seLigado<Router>(inj);
            // Looked up apart from the note flow's customer service, which went away with n; the
            // two are the same object only when the service is bound.
            std::shared_ptr<ClienteService> clientesNovoPedido = seLigado<ClienteService>(inj);
            if (!clientesNovoPedido) clientesNovoPedido = std::make_shared<ClienteService>();
            d.clienteNovoPedido = [router, clientes = clientesNovoPedido]() -> QCoro::Task<std::optional<std::shared_ptr<VendaClienteStore>>> {
                auto r = router.lock();
                PdvClienteDeliveryController::Entrada e;
                e.clientes = clientes;
                e.permitirPular = true;
                // A router that is gone gives the form no parent page, but the form is still asked
                // for.
                QCoro::Task<PdvClienteDeliveryWidget::Escolha> form = PdvClienteDeliveryWidget::escolher(r ? r->currentPage() : nullptr, std::move(e));
                const PdvClienteDeliveryWidget::Escolha escolha = co_await std::move(form);
                // Three answers must stay apart: a chosen customer gives its store, a skipped form
                // gives a value that holds a null store, and neither of the two gives no value at
                // all. Testing the pointer alone would mix up an order without a customer and an
                // abandoned one.
                if (escolha.cliente) co_return escolha.cliente;
                if (escolha.pulou) co_return std::shared_ptr<VendaClienteStore>();
                co_return std::nullopt;
            };
        }
        {
            // Online when a service a deletion calls answers; with none known, the public names decide.
            auto conectividade = std::make_shared<ConectividadePorPar>(
                [] {
                    QList<QUrl> pares;
                    // An address that is invalid or has no host, such as "/pedidos", is left out;
                    // with both left out the list is empty.
                    for (const QString& u : {ServiceUrls::catalogoOnlineApiUrl(), ServiceUrls::ifoodApiUrl()})
                        if (const QUrl url(u); url.isValid() && !url.host().isEmpty()) pares << url;
                    return pares;
                },
                std::chrono::milliseconds(3000), std::make_shared<ConectividadeSistema>());
            // The check can wait on the network, so it runs on the pool and the UI thread stays
            // free.
            d.online = [conectividade]() -> QCoro::Task<bool> {
                co_return co_await Background::run([conectividade] { return conectividade->isOnline(); });
            };
        }
        // The card reversals of a deleted order, through the terminals' hub.
        d.cancelarTransacaoPos = PdvModule::cancelamentoTransacaoPos(inj);
        // d is moved from here, so every dependency has to be set above this line.
        auto desk = std::make_shared<DeliveryController>(std::move(d));
        // The payment page hands the orders it saves to the open desk.
        std::weak_ptr<DeliveryController> fraco = desk;
        // The hook holds the desk weakly, so it does not keep it alive, and an order saved after
        // the desk is gone passes without effect. It is installed when the desk is first built.
        NovoPedidoDelivery::instalar([fraco](std::shared_ptr<VendaStore> venda) -> QCoro::Task<void> {
            auto c = fraco.lock();
            if (!c) co_return;
            QCoro::Task<void> t = c->adicionarNovoPedido(std::move(venda));
            co_await std::move(t);
        });
        return desk;
    });
    i.bindLazySingleton<IntegracoesPedidoErrorController>([](Injector& inj) {
        IntegracoesPedidoErrorController::Dependencias d;
        d.erros = seLigado<IIntegracoesPedidoErrorRepositoryLocal>(inj);
        d.orderService = seLigado<IOrderIFoodService>(inj);
        d.catalogo = seLigado<PedidoCatalogoOnlineMenuDigitalService>(inj);
        // Asking for the desk builds it if nobody has yet; only a weak pointer is kept, so this
        // controller does not prolong its life.
        std::weak_ptr<DeliveryController> desk = inj.get<DeliveryController>();
        // Hands the question to the desk, so both controllers follow one rule on who may cancel;
        // with the desk gone the answer is no.
        d.autorizarCancelamento = [desk](QWidget* contexto, QString detalhes, QString mensagem) -> QCoro::Task<bool> {
            auto c = desk.lock();
            if (!c) co_return false;
            QCoro::Task<bool> t = c->autorizarCancelamento(contexto, std::move(detalhes), std::move(mensagem));
            co_return co_await std::move(t);
        };
        return std::make_shared<IntegracoesPedidoErrorController>(std::move(d));
    });
    // What the marketplace's poller and order service reach while the desk is open.
    i.bindLazySingleton<IDeliveryPedidosAbertos>([](Injector& inj) { return std::static_pointer_cast<IDeliveryPedidosAbertos>(inj.get<DeliveryController>()); });
    // A cast of the same singleton, not a second desk, so the poller and the pages act on the same
    // state. Asking for the interface builds the desk when it is not there yet.
    i.bindLazySingleton<IDeliveryDeskPolling>([](Injector& inj) { return std::static_pointer_cast<IDeliveryDeskPolling>(inj.get<DeliveryController>()); });
}

// The page factories take the controllers from the injector when a route is opened, so opening a
// page can be what first builds the desk.
std::vector<ModuleRoute> DeliveryModule::routes() const
{
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) -> QWidget* {
                               auto* pagina = new DeliveryPage(a.injector->get<DeliveryController>(), a.injector->get<DeliveryPedidoController>(),
                                                               seLigado<Router>(*a.injector));
                               pagina->setErros(a.injector->get<IntegracoesPedidoErrorController>());
                               return pagina;
                           }),
        ModuleRoute::child(QStringLiteral("visualizar"),
                           [](const RouteArgs& a) -> QWidget* {
                               // A missing argument, or one of another type, comes out of the
                               // QVariant as a null pointer, which the check below catches. The
                               // caller must store exactly a shared pointer to VendaStore under
                               // this key.
                               auto pedido = a.data.value(QStringLiteral("pedido")).value<std::shared_ptr<VendaStore>>();
                               // Refused before anything is built: the page shows one order.
                               if (!pedido) throw AppException(QStringLiteral("Não foi possível carregar o pedido."));
                               return new DeliveryPedidoPage(std::move(pedido), a.injector->get<DeliveryController>(),
                                                             a.injector->get<DeliveryPedidoController>());
                           }),
    };
}
