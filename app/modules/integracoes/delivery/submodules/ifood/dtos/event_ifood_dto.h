#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One row of the marketplace's event log: a polled event, or an order as it was fetched.
struct EventIFoodDto {
    BaseDtoFields base;
    std::optional<QString> idPoll;
    std::optional<QString> idOrder;
    // The event's full code, or the "orderType" of a fetched order.
    std::optional<QString> pollingEventType;
    std::optional<QString> idDispute;
    // JSON text: the event's metadata, or the whole fetched order.
    std::optional<QByteArray> metadata;
};
