#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/dtos/i_integracoes_pedido.h"
#include "shared/exceptions/app_exception.h"

// An order of the marketplace as its order endpoint answers it. Every field may be absent (a
// missing key and a null read alike); a value of another JSON type, or an amount that is not a
// finite number within range, makes the whole read fail with an error naming the key. The
// real-valued fields ("changeFor", a benefit's or fee's "value", the coordinates) take a JSON
// integer too, as every other amount does.
namespace ifood {

// The read of an order failed: the text names the key and what it should hold.
class OrderIFoodJsonException : public AppException {
public:
    using AppException::AppException;
};

enum class EnumOrderTypeIFood { DELIVERY, INDOOR, TAKEOUT, DINE_IN };
namespace OrderTypeIFood {
// Exact code; none for any other text.
std::optional<EnumOrderTypeIFood> getById(const QString& code);
QString name(EnumOrderTypeIFood type);
}  // namespace OrderTypeIFood

struct Phone {
    std::optional<QString> number, localizer, localizerExpiration;
};

struct Customer {
    std::optional<QString> id, name;
    std::optional<Phone> phone;
    std::optional<qint64> ordersCountOnMerchant;
    std::optional<QString> documentNumber, segmentation;
};

struct Cash {
    std::optional<double> changeFor;
};
struct Card {
    std::optional<QString> brand;
};
struct Wallet {
    std::optional<QString> name;
};

struct Methods {
    std::optional<double> value;
    std::optional<QString> currency, type, method;
    std::optional<Wallet> wallet;
    std::optional<Card> card;
    std::optional<Cash> cash;
};

struct Payments {
    std::optional<double> prepaid, pending;
    std::optional<std::vector<Methods>> methods;
};

struct Coordinates {
    std::optional<double> latitude, longitude;
};

struct DeliveryAddress {
    std::optional<QString> formattedAddress, country, state, city;
    std::optional<Coordinates> coordinates;
    std::optional<QString> neighborhood, streetName, streetNumber, postalCode, complement, reference;
};

struct Delivery {
    std::optional<QString> mode, deliveredBy, deliveryDateTime, observations;
    std::optional<DeliveryAddress> deliveryAddress;
    // The shop delivers: "deliveredBy", trimmed, is "MERCHANT" in any case.
    bool entregaPropria() const;
};

struct Schedule {
    std::optional<QString> deliveryDateTimeStart, deliveryDateTimeEnd;
};
struct Merchant {
    std::optional<QString> id, name;
};
struct Takeout {
    std::optional<QString> mode, takeoutDateTime, observations;
};
struct Indoor {
    std::optional<QString> mode, table, deliveryDateTime, observations;
};

struct Options {
    std::optional<qint64> index;
    std::optional<QString> id, name, externalCode;
    std::optional<qint64> quantity;
    std::optional<QString> unit;
    std::optional<double> unitPrice, addition, price;
};

struct Items {
    std::optional<QString> id, name;
    std::optional<qint64> quantity;
    std::optional<QString> unit;
    std::optional<double> unitPrice, price, optionsPrice, totalPrice;
    std::optional<QString> externalCode, ean;
    std::optional<qint64> index;
    std::optional<std::vector<Options>> options;
    std::optional<QString> observations, imageUrl;
};

struct SponsorshipValues {
    std::optional<QString> name;
    std::optional<double> value;
};

struct Benefits {
    std::optional<double> value;
    std::optional<QString> target, targetId;
    std::optional<std::vector<SponsorshipValues>> sponsorshipValues;
};

struct AdditionalFees {
    std::optional<QString> type;
    std::optional<double> value;
    std::optional<QString> description;
};

struct Total {
    std::optional<double> subTotal, deliveryFee, benefits, additionalFees, orderAmount;
};

struct Order : IIntegracoesPedido {
    std::optional<QString> id, displayId, orderType, salesChannel, orderTiming;
    std::optional<bool> isTest;
    std::optional<QString> createdAt, preparationStartDateTime, extraInfo;
    std::optional<Customer> customer;
    std::optional<Payments> payments;
    std::optional<Delivery> delivery;
    std::optional<Schedule> schedule;
    std::optional<Merchant> merchant;
    std::optional<std::vector<Items>> items;
    // Read, never written back.
    std::optional<std::vector<AdditionalFees>> additionalFees;
    std::optional<Total> total;
    std::optional<std::vector<Benefits>> benefits;
    std::optional<Takeout> takeout;
    std::optional<Indoor> indoor;

    // The JSON text of an order; OrderIFoodJsonException when it is not one.
    static Order fromJson(const QByteArray& json);
    // Keys in the marketplace's order; "additionalFees" and "dineIn" are left out.
    QByteArray toJson() const override;

    // The customer's name, empty without one.
    QString descricao() const override;
    int qtdItens() const override;
    // An order of the delivery person's app: an item "sem itens selecionados" (any case) without
    // external code. Such an order is never turned into a sale.
    bool deliveryBoyOrder() const;
    bool agendado() const { return orderTiming == QStringLiteral("SCHEDULED"); }
};

}  // namespace ifood
