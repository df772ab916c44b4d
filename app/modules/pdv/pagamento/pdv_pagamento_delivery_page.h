/*
 * Declares the delivery step of the payment screen as a widget that also implements
 * IPagamentoDeliveryUi, the interface through which status choice, fee removal, form validation,
 * the typed texts and errors are asked of the page. The page owns its controller and a Reaction
 * over a QString, whose value type matches assinatura(). The form is split into one private grupo
 * method per section, each with a widget pointer of its own.
 */
#pragma once

#include <memory>

#include <QPoint>
#include <QWidget>

#include "modules/pdv/pagamento/pdv_pagamento_delivery_controller.h"

class AppBarWidget;
class ButtonWidget;
class FormGroup;
class NumeroFormField;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TextFormField;

// "Delivery": completes the delivery part of the open order (status, type, customer, fee,
// moment of charging, payment on delivery) and registers it with F9.
class PdvPagamentoDeliveryPage : public QWidget, public IPagamentoDeliveryUi {
    Q_OBJECT
public:
    explicit PdvPagamentoDeliveryPage(IPagamentoHost& host, QWidget* parent = nullptr);
    ~PdvPagamentoDeliveryPage() override;

    // The reference points into an object the page owns, so it must not be kept after the page is
    // destroyed.
    PdvPagamentoDeliveryController& controller() { return *controller_; }
    NumeroFormField* campoTroco() const { return troco_; }
    TextFormField* campoBandeira() const { return bandeira_; }

    // ---- IPagamentoDeliveryUi ----
    QCoro::Task<std::optional<EnumDeliveryPedidoStatus>> escolherStatus(QPoint posicao,
                                                                        std::vector<EnumDeliveryPedidoStatus> opcoes) override;
    QCoro::Task<bool> confirmarRemocaoTaxa() override;
    bool validarFormulario() override;
    QString textoTroco() const override;
    QString textoBandeira() const override;
    QCoro::Task<void> showError(std::exception_ptr error) override;
    QWidget* context() override { return this; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montar();
    void redesenhar();
    QString assinatura() const;
    void grupoStatus();
    void grupoTipoEntrega();
    void grupoCliente();
    void grupoTaxaEntrega();
    void grupoMomentoCobranca();
    void grupoFormaPagamento();
    void onConfirmarPressed();
    void posicionarRodape();

    // Held by reference, not owned: the host must outlive the page.
    IPagamentoHost& host_;
    std::unique_ptr<PdvPagamentoDeliveryController> controller_;
    // Declared after controller_, so by the reverse order of member destruction the reaction goes
    // first and cannot outlive the controller.
    std::unique_ptr<Reaction<QString>> reacao_;
    QPoint tapPosition_;
    bool temTap_ = false;

    // These raw pointers start null, so code running before the widgets are built must not
    // dereference them.
    AppBarWidget* appBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* status_ = nullptr;
    QWidget* tipo_ = nullptr;
    QWidget* cliente_ = nullptr;
    QWidget* taxa_ = nullptr;
    QWidget* momento_ = nullptr;
    QWidget* forma_ = nullptr;
    QWidget* opcoesForma_ = nullptr;
    QWidget* blocoTroco_ = nullptr;
    QLabel* dicaTroco_ = nullptr;
    NumeroFormField* troco_ = nullptr;
    TextFormField* bandeira_ = nullptr;
    FormGroup* form_ = nullptr;
    QWidget* rodape_ = nullptr;
    ButtonWidget* confirmar_ = nullptr;
};
