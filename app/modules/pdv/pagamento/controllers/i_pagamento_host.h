#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/operador/utils/permissoes_operador_utils.h"

class ISolicitarPermissaoAdmin;
class OrdemPagamentoLoadController;
class InstituicaoFinanceiraStore;
class QWidget;
class Router;
class VendaFormaPagamentoStore;
class VendaStore;
struct TaxaDeliveryDto;

// The POS-data switches of the fiscal settings, as the POS data dialog reads them.
struct DadosPosConfig {
    bool informacoesPosHabilitado = false;
    bool obrigatorioInformarInstituicaoFinanceira = false;
    bool obrigatorioInformarBandeiraCartao = false;
    bool obrigatorioInformarNumeroAutorizacao = false;
};

// What the payment pages need of the sale screen's controller: the open sale, the checks and
// the finishing. The payment pages never build or keep a sale of their own.
class IPagamentoHost {
public:
    virtual ~IPagamentoHost() = default;

    // The open sale being paid (never null while a payment page is open).
    virtual std::shared_ptr<VendaStore> venda() const = 0;
    // Makes a sale handed to the payment page the open sale.
    virtual void setVenda(std::shared_ptr<VendaStore> venda) = 0;
    // This device's id, stamped on the payments taken here.
    virtual QString idDispositivo() const = 0;

    // Throws "Não é possível realizar esta operação com o caixa fechado." without an open session.
    virtual QCoro::Task<void> validarCaixaAberto() = 0;
    // Refreshes the open-cash flag; never fails.
    virtual void verificarCaixaAberto() = 0;
    virtual QCoro::Task<void> carregarNfeConfig() = 0;
    // The POS-data switches of the loaded fiscal settings; none while they are not loaded.
    virtual std::optional<DadosPosConfig> dadosPosConfig() const = 0;
    // Loaded settings with NFC-e and POS information enabled.
    virtual bool verificaInformacoesPosHabilitado() const = 0;
    virtual std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> getInstituicoesFinanceiras() = 0;

    // An attendance that does not finish several at once, with this device's cash session open.
    virtual bool atendimentoComCaixaAberto() const = 0;
    // Not attendant-only, no open session here, and the sale is not a counter sale.
    virtual bool visibleCaixaFechadoMesasDelivery() const = 0;
    virtual QCoro::Task<void> abrirCaixaDialog(QWidget* context) = 0;
    // Closes or reopens an attendance's bill.
    virtual QCoro::Task<void> fecharContaOptionMenu(QWidget* context) = 0;
    // Opens the service-fee page and completes when it closes.
    virtual QCoro::Task<void> taxasServicoOptionMenu(QWidget* context) = 0;
    // The sale discount dialog, the operator's limit check (with the supervisor's authorisation
    // "Desconto máximo excedido." when above it) and `setDescontoGlobal`; true when applied.
    virtual QCoro::Task<bool> alterarDescontoVenda(QWidget* context) = 0;
    // Reverses on the terminal the active transaction of `pagamento`, or of every payment when null.
    virtual QCoro::Task<void> cancelarTransacoesPOS(QWidget* context, std::shared_ptr<VendaFormaPagamentoStore> pagamento) = 0;

    // True to let finishing go on (the Pix QR-code dialog for unsaved Pix payments).
    virtual QCoro::Task<bool> showDialogQrCodePix(QWidget* context) = 0;
    // A handed delivery or attendance checked against the centralised base; throws its refusal.
    // By default `VersaoVendaCloud::validar`.
    virtual QCoro::Task<void> validarVendaComCloud(QWidget* context, std::shared_ptr<VendaStore> venda);
    // The finishing checks and stepper; with `finalizar` false the sale is saved unfinished.
    // True when saved; its own errors are shown by it.
    virtual QCoro::Task<bool> finalizarVenda(QWidget* context, bool finalizar) = 0;
    // The last-sale panel's arrival animation.
    virtual void setAnimacaoUltimaVenda() = 0;
    // After a finish of the controller's own sale: a delivery goes to the delivery desk, an
    // attendance back to the tables or the sale screen, a counter sale `voltarAoCaixa`.
    virtual QCoro::Task<void> aposFinalizar(QWidget* context) = 0;

    // The permission flags and the logged operator, for the cancel check.
    virtual PermissoesOperadorFonte permissoes() const = 0;
    virtual ISolicitarPermissaoAdmin& permissaoAdmin() = 0;

    // The payment-order element's store shared while the sale screen lives; none hides it.
    virtual std::shared_ptr<OrdemPagamentoLoadController> ordemPagamentoLoadController() { return nullptr; }

    // ---- the delivery page ("pdv_pagamento_delivery") ----
    // The defaults work through the router and the local tables; the sale screen's controller
    // overrides what it does itself.

    // The counter payment page for the open delivery order, charged now: keeps a copy of the
    // payments, gives an order without payments one cash payment of its total, pushes
    // "pdv_pagamento" and waits; when it closes with payments not yet saved the copy comes back.
    virtual QCoro::Task<void> pagamentoDireto(QWidget* context);
    // The delivery customer picker; sets the order's customer (nothing when given up).
    virtual QCoro::Task<void> selecionarClienteDelivery(QWidget* context);
    // The configured delivery fees: the local table's rows not deleted, in stored order.
    virtual QCoro::Task<std::vector<TaxaDeliveryDto>> buscarTaxasDelivery();
    // The delivery-fee list opened for picking; the chosen fee, none when it closed without one.
    virtual QCoro::Task<std::optional<TaxaDeliveryDto>> selecionarTaxaDelivery(QWidget* context);
    // The order that the last `finalizarVenda` saved (the last-sale panel); none without one.
    virtual std::shared_ptr<VendaStore> ultimaVenda() const { return nullptr; }
    virtual void resetUltimaVenda() {}
    // Puts a saved order on the delivery desk; nothing while there is no desk.
    virtual QCoro::Task<void> adicionarNovoPedidoDelivery(std::shared_ptr<VendaStore> venda);
    // Back through the route stack to the delivery desk ("/delivery"), else to the sale screen.
    virtual void voltarAoDelivery(QWidget* context);

    // The router the payment pages leave through, set from the injector when a page is built;
    // without one the pages and the defaults above do not navigate.
    void setRouter(std::weak_ptr<Router> router) { router_ = std::move(router); }
    std::shared_ptr<Router> router() const { return router_.lock(); }

private:
    std::weak_ptr<Router> router_;
};

// The check of a handed delivery or attendance against the centralised base: a newer version
// there refuses with its own message. The centralised base is off until its client exists, so
// while no check is installed (or the base is off) it lets the sale through.
namespace VersaoVendaCloud {
using Verificador = std::function<QCoro::Task<void>(std::shared_ptr<VendaStore>)>;
void instalar(Verificador verificador);  // empty removes it
QCoro::Task<void> validar(std::shared_ptr<VendaStore> venda);
}  // namespace VersaoVendaCloud

// Where a saved delivery order goes: the delivery desk installs itself when it is made.
namespace NovoPedidoDelivery {
using Entrega = std::function<QCoro::Task<void>(std::shared_ptr<VendaStore>)>;
void instalar(Entrega entrega);  // empty removes it
QCoro::Task<void> entregar(std::shared_ptr<VendaStore> venda);
}  // namespace NovoPedidoDelivery
