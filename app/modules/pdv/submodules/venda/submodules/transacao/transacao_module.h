#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "posquin/models/pagamento_pos.h"
#include "posquin/models/transacao_pos.h"
#include "shared/module/module.h"
#include "shared/stores/observable.h"

class QWidget;
class VendaFormaPagamentoStore;

// The device's own card terminal. None on this platform: every charge goes through the payment
// hub to a paired terminal instead.
class IPOS {
public:
    virtual ~IPOS() = default;
    // The terminal's transaction of the payment, or none.
    virtual QCoro::Task<std::optional<posquin::TransacaoPOS>> pagar(posquin::PagamentoPOS pagamento) = 0;
    static std::shared_ptr<IPOS> inicializaPOS() { return nullptr; }
};

// The state of the transaction page: its status line and whether the charge is still being
// handed over (the card picture shows once it is with the terminal).
class TransacaoController {
public:
    explicit TransacaoController(std::shared_ptr<IPOS> pos) : pos_(std::move(pos)) {}
    Observable<QString> status{QStringLiteral("Aguarde...")};
    Observable<bool> deeplink{true};

    // Hands the payment to the terminal and records its transaction; true when one came back.
    // A failure shows the retry dialog: a retry starts again, giving up answers false.
    QCoro::Task<bool> iniciarPagamento(QWidget* context, std::shared_ptr<VendaFormaPagamentoStore> pagamento);
    // There is nothing to stop.
    void abortarPagamento() {}
    QString toString() const;

private:
    std::shared_ptr<IPOS> pos_;
};

// "Abortar pagamento?": true when the operator aborts.
namespace AbortarPagamentoDialog {
QCoro::Task<bool> show(QWidget* context);
}

// A failed charge: beeps, logs the message with its trace, offers "Tentar novamente" (true).
namespace TentarPagamentoNovamenteDialog {
QCoro::Task<bool> show(QWidget* context, const QString& mensagem, const QString& stackTrace);
// The message as shown: the first "Exception: " gone, ending in one full stop.
QString textoMostrado(QString mensagem);
}

// "transacao": the page that charges one payment on the device's own terminal. No sale flow
// opens it; arguments "pagamento" (the payment store) and "info_forma_pagamento" (text).
class TransacaoModule : public Module {
public:
    explicit TransacaoModule(std::shared_ptr<IPOS> pos = IPOS::inicializaPOS()) : pos_(std::move(pos)) {}
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;

private:
    std::shared_ptr<IPOS> pos_;
};
