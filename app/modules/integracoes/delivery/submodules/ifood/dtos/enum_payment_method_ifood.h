#pragma once

#include <optional>

#include <QString>

// How an order was paid on the marketplace, by the names its API uses.
enum class EnumPaymentMethodIFood { CREDIT, DEBIT, MEAL_VOUCHER, FOOD_VOUCHER, GIFT_CARD, DIGITAL_WALLET, PIX, CASH, OTHER_VOUCHER, OTHER };

namespace PaymentMethodIFood {
// None for a name the marketplace did not define.
std::optional<EnumPaymentMethodIFood> fromName(const QString& name);
QString name(EnumPaymentMethodIFood method);
}  // namespace PaymentMethodIFood
