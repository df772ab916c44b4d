#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

// One event of the marketplace's polling answer. "metadata" is kept as its JSON text.
struct Polling {
    std::optional<QString> createdAt, fullCode, code, merchantId, orderId, id;
    std::optional<QByteArray> metadata;

    // Each text key must hold a text and "metadata" an object; anything else fails naming the key.
    static Polling fromJson(const QByteArray& objeto);
    // The items of a polling answer (a JSON list of events).
    static std::vector<Polling> listFromJson(const QByteArray& lista);
    // Keys "fullCode", "code", "merchantId", "orderId", "createdAt", "id", "metadata".
    QByteArray toJson() const;
};

// The acknowledgement of one event.
struct Acknowledgment {
    QString id;
    QByteArray toJson() const;
};

// The kinds of marketplace events, told apart by their full code.
enum class EnumPollingEventType {
    PLACED, INTEGRATED, CONFIRMED, CANCELLATION_REQUESTED, CANCELLATION_REQUEST_FAILED, CANCELLED, GOING_TO_ORIGIN,
    ARRIVED_AT_ORIGIN, READY_TO_DELIVER, COLLECTED, DISPATCHED, DELIVERED, CONCLUDED, PICKUP_AREA_ASSIGNED,
    DELAY_NOTIFICATION, CHANGE_PREPARATION_TIME, REQUEST_DRIVER_AVAILABILITY, REQUEST_DRIVER, REQUEST_DRIVER_SUCCESS,
    REQUEST_DRIVER_FAILED, ASSIGN_DRIVER, CONSUMER_CANCELLATION_REQUESTED, CONSUMER_CANCELLATION_ACCEPTED,
    CONSUMER_CANCELLATION_DENIED, ADDED_TO_GROUP, EXECUTED_WITH_GROUP, CANCELLED_WITH_GROUP, COLLECTED_IN_GROUP,
    ASSIGNED_WITH_GROUP, UPDATE_REQUESTED, UPDATE_DENIED, UPDATED, BOX_ASSIGNED, RECOMMENDED_PREPARATION_START,
    HANDSHAKE_DISPUTE, READY_TO_PICKUP,
};

struct PollingEventType {
    EnumPollingEventType tipo;
    const char* code;
    const char* fullCode;
    const char* description;

    // The 36 kinds, in the marketplace's order.
    static const std::vector<PollingEventType>& values();
    // By full code; none for an unknown one.
    static std::optional<PollingEventType> get(const QString& fullCode);
    static const PollingEventType& of(EnumPollingEventType tipo);
    QString fullCodeText() const { return QString::fromLatin1(fullCode); }
    QString descricao() const { return QString::fromUtf8(description); }
};
