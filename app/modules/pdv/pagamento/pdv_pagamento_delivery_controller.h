#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QPoint>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/delivery/dtos/enum_delivery.h"
#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "shared/stores/observable.h"

class IPagamentoHost;
class QWidget;
class VendaDeliveryStore;
class VendaDeliveryPagamentoStore;
class VendaStore;

// What the delivery page's logic asks of its screen.
class IPagamentoDeliveryUi {
public:
    virtual ~IPagamentoDeliveryUi() = default;
    // The status menu at `posicao` (page coordinates); none when closed without a choice.
    virtual QCoro::Task<std::optional<EnumDeliveryPedidoStatus>> escolherStatus(QPoint posicao,
                                                                                std::vector<EnumDeliveryPedidoStatus> opcoes) = 0;
    // "Ao fazer isso o sistema irá remover a taxa de entrega.": true for "CONFIRMAR".
    virtual QCoro::Task<bool> confirmarRemocaoTaxa() = 0;
    // Validates the form (the change field's maximum) and shows its messages; true when valid.
    virtual bool validarFormulario() = 0;
    // The change and card-brand fields as typed.
    virtual QString textoTroco() const = 0;
    virtual QString textoBandeira() const = 0;
    virtual QCoro::Task<void> showError(std::exception_ptr error) = 0;
    virtual QWidget* context() = 0;
};

// The delivery page's rules over the open delivery order of its host: every choice goes to the
// order at once, except the change amount and the card brand, written when the order is registered.
class PdvPagamentoDeliveryController {
public:
    PdvPagamentoDeliveryController(IPagamentoHost& host, IPagamentoDeliveryUi& ui);
    ~PdvPagamentoDeliveryController();

    std::shared_ptr<VendaStore> venda() const;
    // The order's delivery part; an order handed without one gets a new open one.
    VendaDeliveryStore& delivery() const;
    VendaDeliveryPagamentoStore& pagamento() const;

    // ---- fees: read afresh by every rule ----
    QCoro::Task<void> buscarTaxas();
    const std::vector<TaxaDeliveryDto>& taxas() const { return taxas_(); }
    int qtdTaxas() const { return static_cast<int>(taxas_().size()); }
    bool taxaObrigatoria() const { return qtdTaxas() >= 2; }
    bool podeLimparTaxa() const;

    // ---- the groups' actions ----
    std::vector<EnumDeliveryPedidoStatus> opcoesStatus() const;
    QCoro::Task<void> alterarStatus(QPoint posicao);
    void onEntregaPressed();
    QCoro::Task<void> onRetiradaPressed();
    QCoro::Task<void> selecionarCliente();
    void limparCliente();
    QCoro::Task<void> selecionarTaxa();
    void limparTaxa();
    void setMomentoCobranca(EnumDeliveryMomentoCobranca m);
    void setFormaPagamentoEntrega(EnumDeliveryFormaPagamentoEntrega f);

    // "entrega", "retirada" or "entrega/retirada" by the delivery type.
    QString textoTipo() const;
    bool entrega() const;
    bool pagamentoNaEntregaVisivel() const;

    // Throws the first missing datum's message ("Informe …").
    void podeFinalizar() const;
    // Registers the order: checks, the form, then charged now (the counter payment page) or
    // saved unfinished and handed to the desk. Errors go to the error dialog; true when the page
    // was left for the desk. A second start while one runs is ignored.
    QCoro::Task<bool> registrar();
    bool registrando() const { return registrando_; }

private:
    IPagamentoHost& host_;
    IPagamentoDeliveryUi& ui_;
    Observable<std::vector<TaxaDeliveryDto>> taxas_;
    bool registrando_ = false;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
