#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/integracoes/delivery/helper/delivery_pedido_motivo_cancelamento.h"
#include "shared/components/dialogs/default_dialog.h"

class QRadioButton;

// The choice of the marketplace's reason for cancelling an order; it only chooses, the caller
// sends the reason.
class CancelarPedidoIFoodDialog : public DefaultDialog {
    Q_OBJECT
public:
    CancelarPedidoIFoodDialog(QWidget* context, const std::optional<QString>& codigo, std::optional<EnumDeliveryPedidoStatus> status);

    // The chosen reason, or nothing when the operator went back or dismissed the dialog.
    static QCoro::Task<std::optional<DeliveryPedidoMotivoCancelamento>> show(QWidget* context, std::optional<QString> codigo,
                                                                             std::optional<EnumDeliveryPedidoStatus> status);

    const QList<DeliveryPedidoMotivoCancelamento>& motivos() const { return motivos_; }
    std::optional<DeliveryPedidoMotivoCancelamento> selecionado() const { return selecionado_; }
    void selecionar(int indice);
    QCoro::Task<void> confirmar();

private:
    QList<DeliveryPedidoMotivoCancelamento> motivos_;
    QList<QRadioButton*> radios_;
    std::optional<DeliveryPedidoMotivoCancelamento> selecionado_;
    bool ocupado_ = false;
};
