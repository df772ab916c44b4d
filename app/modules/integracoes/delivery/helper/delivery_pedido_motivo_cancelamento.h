#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "modules/delivery/dtos/enum_delivery.h"

// A reason from the marketplace's fixed catalogue of cancellation reasons. Equal by code only:
// the same text appears under two codes, and those are different reasons.
struct DeliveryPedidoMotivoCancelamento {
    int codigo = 0;
    QString descricao;

    bool operator==(const DeliveryPedidoMotivoCancelamento& o) const { return codigo == o.codigo; }

    // The whole catalogue, in the order it is defined.
    static QList<DeliveryPedidoMotivoCancelamento> values();
    // By code range (below 800, 800 to 899, 900 and up), each sorted by text ignoring accents.
    static QList<DeliveryPedidoMotivoCancelamento> valuesDeliveryPlaced();
    static QList<DeliveryPedidoMotivoCancelamento> valuesDeliveryConfirmed();
    static QList<DeliveryPedidoMotivoCancelamento> valuesHandshakeDisputeAccept();
    // Offered for an order in that status: none (a customer's request), placed, or any later one.
    static QList<DeliveryPedidoMotivoCancelamento> paraStatus(std::optional<EnumDeliveryPedidoStatus> status);
    // The list of a code range out of any catalogue, sorted as above.
    static QList<DeliveryPedidoMotivoCancelamento> faixa(const QList<DeliveryPedidoMotivoCancelamento>& todos, int de, int ate);
};
