#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/stepper_loading/step_store.h"

class ISolicitarPermissaoAdmin;
class QWidget;
struct VendaDto;

// What the deletion question shows of a sale.
struct ExclusaoNegociacaoResumo {
    bool pixNaoEstornavel = false;         // a Pix charged on an integrated terminal
    bool ordemPagamentoEstornoManual = false;  // a payment order finalised or imported
    QString codigoVendaDisplay;
    double valorTotal = 0;

    static ExclusaoNegociacaoResumo de(const VendaDto& venda);
};

// "Excluir negociação?": the notices about money that does not come back by itself, then the
// cancel right or an administrator's authorisation.
class ConfirmarExclusaoNegociacaoDialog {
public:
    struct Dependencias {
        // Throws OperadorNaoPodeCancelarException when the logged operator needs authorisation.
        std::function<void()> verificaOperadorPodeCancelar;
        std::shared_ptr<ISolicitarPermissaoAdmin> autorizacao;
    };
    static QCoro::Task<bool> show(QWidget* context, ExclusaoNegociacaoResumo venda, Dependencias dependencias);
    static QString detalhesAutorizacao(const ExclusaoNegociacaoResumo& venda);
};

// The payment whose card transaction is being reversed.
class StatusCancelamentoTransacaoPos {
public:
    Observable<QString> statusText;
    void setStatusText(const QString& texto) { statusText = texto; }
    QString toString() const { return QStringLiteral("statusText: ") + statusText.peek(); }
};

// Reverses the sale's card transactions on the integrated terminals; may be skipped after a
// failure (the sale is then deleted without the refund).
class StepCancelarTransacaoPosStore : public StepStore {
public:
    StepCancelarTransacaoPosStore(Action action, std::shared_ptr<StatusCancelamentoTransacaoPos> status);

    // Asks "Deseja pular o passo?"; confirmed, the step counts as done and the run goes on. Its
    // error stays shown under it.
    QCoro::Task<void> pularPasso(QWidget* context);

    QWidget* loadDetails(QWidget* parent) override;
    QWidget* errorDetails(QWidget* parent) override;

    const std::shared_ptr<StatusCancelamentoTransacaoPos> statusCancelamento;
};
