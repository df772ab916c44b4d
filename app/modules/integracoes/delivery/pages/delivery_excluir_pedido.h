#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/integracoes/delivery/helper/delivery_pedido_motivo_cancelamento.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"

class DeliveryController;
class QWidget;
class VendaStore;

// Asks the marketplace to cancel the order. After one of the marketplace's final refusals the
// order can only leave here: the step then offers "EXCLUIR AQUI".
class StepIFood : public StepStore {
public:
    StepIFood(std::function<QCoro::Task<void>(QWidget* contexto)> excluirAqui, Action action);

    // Set by the error hook, never reset.
    Observable<bool> exibirExcluirAqui{false};

    QWidget* errorDetails(QWidget* parent) override;

    // True for a marketplace refusal whose body's "error.code" is one of the final ones.
    static bool ofereceExcluirAqui(std::exception_ptr erro);

private:
    std::function<QCoro::Task<void>(QWidget*)> excluirAqui_;
};

namespace DeliveryExcluirPedido {

inline const QString kMotivoExcluirAqui = QStringLiteral("Pedido excluído pelo operador.");

// The checks (cloud version, open customer request, internet, register, fiscal note), the
// operator's decisions, then the steps. Failures end in the error dialog; a closed register on a
// marketplace order the marketplace no longer knows offers forced finishing instead.
// The forced finishing the deletion offers for an order iFood no longer knows; the desk's actions
// pass theirs (none: the register's refusal is shown instead).
using ForcarFinalizacao = std::function<QCoro::Task<void>(QWidget*, DeliveryController&, std::shared_ptr<VendaStore>, QString)>;
QCoro::Task<void> excluir(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido, ForcarFinalizacao forcar);

// The deletion's steps for the order, in their order: the marketplace request or the deletion
// here, the catalogue's cancel, the cancellation receipt, the card reversals.
QCoro::Task<std::vector<std::shared_ptr<StepStore>>> passos(QWidget* contexto, DeliveryController& desk, std::shared_ptr<VendaStore> pedido,
                                                           std::optional<DeliveryPedidoMotivoCancelamento> motivo);

}  // namespace DeliveryExcluirPedido
