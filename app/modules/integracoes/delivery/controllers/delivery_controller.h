#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "modules/administrativo/catalogo_online/dtos/configuracao_catalogo_dto.h"
#include "modules/delivery/dtos/enum_delivery.h"
#include "modules/integracoes/delivery/helper/delivery_pedido_motivo_cancelamento.h"
#include "modules/integracoes/delivery/submodules/ifood/dtos/configuracao_ifood_dto.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"
#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pagamento_integrado/dtos/pagamento_integrado_pos_dto.h"
#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"
#include "shared/module/injector.h"
#include "shared/stores/observable.h"

class DeliveryPedidoController;
class DeliveryService;
class IAvisoSonoro;
class IComprovanteService;
class IConfigComprovantesService;
class IDispositivoClienteService;
class IFoodMerchantDataStore;
class IIntegracoesPedidoErrorRepositoryLocal;
class IConfiguracaoIFoodRepositoryLocal;
class ConfiguracaoCatalogoRepositoryLocal;
class IOrdemPagamentoApiService;
class IVendaService;
class VendaRepositoryLocal;
class QWidget;
class VendaClienteStore;
class VendaStore;
struct ClienteDto;

enum class DeliveryOrientacao { retrato, paisagem };

// What the desk asks of the screen around it: progress, the terminal choice, a failed print,
// the routes. The desk's pages answer with their dialogs; tests answer with a script.
class IDeliveryUi {
public:
    virtual ~IDeliveryUi() = default;
    // Runs `operacao` behind the progress dialog; its failure goes on.
    virtual QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) = 0;
    // One of the terminals, the "IGNORAR" record, or none when the dialog was closed.
    virtual QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> escolherTerminal(std::vector<OrdemPagamentoConfigPosDto> terminais) = 0;
    // The printer error dialog; its retry runs `tentarNovamente`.
    virtual QCoro::Task<void> falhaImpressao(std::exception_ptr erro, std::function<QCoro::Task<void>()> tentarNovamente) = 0;
    virtual QCoro::Task<QVariant> push(QString rota, QVariantMap argumentos) = 0;
    // Back to the list page ("/delivery/").
    virtual void voltarParaLista() = 0;
};

// The delivery desk's store: the orders of every device, the status filter and counts, the
// desk's flags, and the operations that move an order along. UI thread; reads and network
// calls run on the pool.
class DeliveryController : public IDisposable, public IDeliveryPedidosAbertos, public IDeliveryDeskPolling {
public:
    struct Dependencias {
        std::shared_ptr<VendaRepositoryLocal> vendaRepository;
        std::shared_ptr<IVendaService> vendaService;
        std::shared_ptr<ConfiguracaoCatalogoRepositoryLocal> configuracaoCatalogo;
        std::shared_ptr<IConfiguracaoIFoodRepositoryLocal> configuracaoIFood;
        std::shared_ptr<IIntegracoesPedidoErrorRepositoryLocal> erros;
        std::shared_ptr<IOrderIFoodService> orderService;
        std::shared_ptr<IDispositivoClienteService> dispositivos;
        std::shared_ptr<IComprovanteService> comprovantes;
        std::shared_ptr<IConfigComprovantesService> configComprovantes;
        std::shared_ptr<IOrdemPagamentoApiService> ordemPagamentoApi;  // none: orders cannot be sent
        std::shared_ptr<DeliveryService> deliveryService;
        std::shared_ptr<DeliveryPedidoController> pedidoController;
        std::shared_ptr<IAvisoSonoro> aviso;
        std::shared_ptr<IDeliveryUi> ui;
        // The terminals paired for payment orders; default: the local table.
        std::function<std::vector<OrdemPagamentoConfigPosDto>()> terminais;
        // NF-e flags: {has a certificate, has a certificate and issuing on}; none without settings.
        std::function<std::optional<std::pair<bool, bool>>()> flagsNotaFiscal;
        // The catalogue push to the marketplace and its pending count; none: never pending.
        std::function<void()> sincronizarIFood;
        std::function<int()> pendentesIFood;
        // The live delivery fees.
        std::function<std::vector<TaxaDeliveryDto>()> taxas;
        // True when the finished sale belongs to a register already closed (or opened after it);
        // default: the current register of the sale's device.
        std::function<bool(const VendaDto&)> vendaEmCaixaFechado;
        // This device's id; default: the centralised-base state.
        std::function<QString()> idDispositivo;
        // Subscribes the desk to the sales the synchronisation writes; returns the unsubscriber.
        std::function<std::function<void()>(std::function<void(const VendaDto&)>)> assinarVendasSalvas;
        // The reprint dialog and the share of an order's receipts ("Buscando dados da venda...").
        std::function<QCoro::Task<void>(QWidget*, VendaDto)> reimprimir;
        std::function<QCoro::Task<QString>(QWidget*, VendaDto)> compartilhar;
        // Whether the logged operator may cancel, or an administrator authorised it (`detalhes`
        // goes to the authorisation log). None: refused.
        std::function<QCoro::Task<bool>(QWidget*, QString detalhes, QString mensagem)> autorizarCancelamento;
        // Issuing an order's fiscal note on the desk; none: it cannot be issued here.
        std::function<QCoro::Task<std::shared_ptr<VendaStore>>(DeliveryController&, QWidget*, std::shared_ptr<VendaStore>)>
            transmissaoNotaFiscal;
        // The new order's customer form: none when it was left, a null customer after "PULAR".
        // Not set: the sale screen opens at once, with no customer.
        std::function<QCoro::Task<std::optional<std::shared_ptr<VendaClienteStore>>>()> clienteNovoPedido;
        // The marketplace's merchant by id (blocking; none when the account does not reach it).
        // Not set: the desk shows no merchant block.
        std::function<std::shared_ptr<IFoodMerchantDataStore>(std::optional<QString>)> merchantIFood;
        // Whether the internet answers; default: the name lookups on the pool.
        std::function<QCoro::Task<bool>()> online;
        // The paired terminal app by id; default: the local table.
        std::function<std::optional<PagamentoIntegradoPOSDto>(const QString&)> aplicativoTransacao;
        // Reverses a card payment on its terminal, giving the cancellation time. None: reversals
        // fail with their cause and may be skipped.
        std::function<QCoro::Task<QDateTime>(VendaFormaPagamentoDto)> cancelarTransacaoPos;
    };
    explicit DeliveryController(Dependencias d);
    ~DeliveryController() override;

    // ---- observable state ----
    // The orders on the desk, in display order.
    ObservableList<std::shared_ptr<VendaStore>> listaPedidos;
    Observable<std::optional<ConfiguracaoCatalogoDto>> configuracaoCatalogoDto;
    Observable<std::optional<ConfiguracaoIFoodDto>> configuracaoIFoodDto;
    Observable<int> qtdPedidosComErroCatalogo{0};
    Observable<int> qtdPedidosComErroIFood{0};
    Observable<bool> isLoading{false};
    Observable<std::set<EnumDeliveryPedidoStatus>> filtrosStatusSelecionados;
    Observable<bool> mostrarBotaoEmitirNotaFiscal{false};
    Observable<bool> podeEmitirNotaFiscal{false};
    Observable<bool> iFoodConfigurado{false};
    Observable<bool> aceitarPedidoAutomaticamente{false};
    Observable<bool> sincronizacaoIFoodPendente{false};
    Observable<std::optional<DeliveryOrientacao>> orientation;
    Observable<std::vector<DispositivoClienteDto>> dispositivos;
    // The iFood merchant with its details and statuses, once iFood is set up here.
    Observable<std::shared_ptr<IFoodMerchantDataStore>> iFoodMerchantData;

    bool isDispositivoIFood = false;
    std::vector<TaxaDeliveryDto> taxasDelivery;

    // ---- computed ----
    int qtdPedidosComErro() const { return qtdPedidosComErroCatalogo() + qtdPedidosComErroIFood(); }
    int qtdPedidosAbertoCatalogo() const;
    int qtdPedidosAbertoIFood() const;
    bool temPedidosParaAvisar() const;
    std::vector<std::shared_ptr<VendaStore>> pedidosFiltrados() const;
    // The seven statuses in order, with their counts.
    std::vector<std::pair<EnumDeliveryPedidoStatus, int>> qtdByStatus() const;
    int qtdPedidosAguardandoConfirmacao() const;
    bool podeImprimir() const;

    // ---- operations ----
    QCoro::Task<void> load() override;
    QCoro::Task<void> getQtdPedidosComErro();
    QCoro::Task<void> setAceitarPedidoAutomaticamente(bool valor);
    QCoro::Task<void> adicionarNovoPedido(std::shared_ptr<VendaStore> pedido);
    QCoro::Task<void> updatePedido(VendaDto venda);
    QCoro::Task<void> atualizarCliente(std::shared_ptr<VendaStore> pedido, ClienteDto cliente);
    QCoro::Task<void> novoDelivery();
    QCoro::Task<void> sincronizarComIFood();
    void setFiltrosStatus(std::set<EnumDeliveryPedidoStatus> filtros);
    void setOrientation(DeliveryOrientacao o);
    void setDispositivos(std::vector<DispositivoClienteDto> lista);
    void buscarTaxaDelivery();

    // The status life cycle: the marketplace is told first, then the payment order is sent and
    // saved, then the status stored; the store changes only once it is stored.
    QCoro::Task<void> atualizarStatusPedido(std::shared_ptr<VendaStore> pedido, EnumDeliveryPedidoStatus alvo);
    QCoro::Task<void> imprimirPedido(VendaDto venda);
    // The sale screen's payment page for the order; its result (false when none).
    QCoro::Task<bool> finalizarVenda(QString idVenda);
    void preencherCampoPagDelivery(VendaStore& pedido) const;
    // "É necessário selecionar o pedido." without one.
    QCoro::Task<void> imprimirComprovantes(QWidget* contexto, std::shared_ptr<VendaStore> pedido);
    // The shared file's path, empty when it was not handed to the system.
    QCoro::Task<QString> compartilharComprovantes(QWidget* contexto, std::shared_ptr<VendaStore> pedido);
    QCoro::Task<bool> autorizarCancelamento(QWidget* contexto, QString detalhes, QString mensagem);
    // Clears the order's open cancellation request in the file, the list and the detail.
    QCoro::Task<void> abortDisputeIFood(QString idIFood);
    QCoro::Task<bool> emissaoNotaFiscalHabilitada();
    // The order's fiscal note issued on the desk, its failures shown there; the desk reloads at
    // every end. The order's new store when a note came out, otherwise none.
    QCoro::Task<std::shared_ptr<VendaStore>> transmitirNotaFiscal(QWidget* contexto, std::shared_ptr<VendaStore> pedido);
    // The customer's cancellation request: accepted at the marketplace (with a reason when it
    // asks for one) or rejected with the operator's text; `motivo` none for an acceptance.
    QCoro::Task<bool> precisaMotivoAceite(QString idIFood);
    QCoro::Task<void> aceitarDisputa(QString idIFood, std::optional<QString> motivo);
    QCoro::Task<void> rejeitarDisputa(QString idIFood, QString motivo);

    DeliveryService& deliveryService() const { return *d_.deliveryService; }
    DeliveryPedidoController& pedidoController() const { return *d_.pedidoController; }
    IDeliveryUi& ui() const { return *d_.ui; }
    std::shared_ptr<IIntegracoesPedidoErrorRepositoryLocal> erros() const { return d_.erros; }
    void setUi(std::shared_ptr<IDeliveryUi> ui) { d_.ui = std::move(ui); }

    // IDeliveryPedidosAbertos / IDeliveryDeskPolling
    std::vector<std::shared_ptr<VendaStore>> pedidos() const override;
    QCoro::Task<void> deletePedido(std::shared_ptr<VendaStore> pedido) override;
    // iFood: the marketplace is asked to cancel (the reason is required) and nothing changes here;
    // the order leaves when the cancellation event arrives. Any other order: deleted with the reason's text.
    QCoro::Task<void> cancelarPedido(std::shared_ptr<VendaStore> pedido, std::optional<DeliveryPedidoMotivoCancelamento> motivoCancelamento);
    // The register and settled-receivables rules, then the sale cancelled (note first) with the
    // iFood flags in the same transaction, and off the list. When the note did not cancel, the
    // order stays on the desk untouched.
    QCoro::Task<void> deletePedido(std::shared_ptr<VendaStore> pedido, std::optional<QString> motivo);
    // The sale screen with the stored order; once it closes, the order is read again and reopened.
    QCoro::Task<void> editarPedido(QString idVenda);
    void updateStatusPedidoDelivery(const VendaDto& venda) override;

    // ---- what deleting an order on the desk asks ----
    // True when the order's payment is in a closed register: the error has been shown and the
    // operator closed it.
    QCoro::Task<bool> checkPedidoEmCaixaFechado(QWidget* contexto, QString idVenda);
    std::optional<VendaDto> buscarVendaById(const QString& idVenda) const;
    // Cancelled at the payment-order service, then marked cancelled; not stored here.
    QCoro::Task<VendaOrdemPagamentoDto> excluirOrdemPagamentoAPI(VendaOrdemPagamentoDto ordem);
    // The newest note issued from the sale's note (authorised, cancelled or in process), or none.
    std::optional<NotaFiscalDto> getNFe(const QString& idNotaFiscal) const;
    std::optional<PagamentoIntegradoPOSDto> buscarAplicativoTransacao(const QString& id) const;
    // The card reversal on its terminal; fails when none is bound.
    QCoro::Task<QDateTime> cancelarTransacaoPos(VendaFormaPagamentoDto pagamento);
    // The cancellation receipt of the order, with its note when it has one.
    QCoro::Task<void> imprimirCancelamento(std::shared_ptr<VendaStore> pedido);
    QCoro::Task<void> cancelarPedidoCatalogoOnline(std::shared_ptr<VendaStore> pedido);
    // Fails when the marketplace no longer knows the order.
    QCoro::Task<void> checkOrderStillAlive(QString idIFood);
    QCoro::Task<bool> isOnline();
    // Whether the cancellation receipt prints: the printer on and the receipt settings asking.
    QCoro::Task<bool> imprimeCancelamento(bool temPix);

    void dispose() override;
    std::string toText() const;

private:
    int indiceDe(const QString& id) const;
    QString idDispositivo() const;
    QCoro::Task<void> carregarFlagsNotaFiscal();
    QCoro::Task<void> carregarIFood();
    // Takes back a payment order just sent, when what follows it failed.
    QCoro::Task<void> desfazerOrdemPagamento(std::optional<VendaOrdemPagamentoDto> ordem, bool salva, VendaDto venda);

    Dependencias d_;
    Computed<std::vector<std::shared_ptr<VendaStore>>> pedidosFiltrados_;
    std::unique_ptr<Reaction<bool>> reacaoAviso_;
    std::function<void()> cancelarAssinatura_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
