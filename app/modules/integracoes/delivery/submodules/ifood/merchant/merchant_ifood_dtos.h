#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

// The marketplace's records of a merchant (a restaurant), every field optional. Reading is
// strict: a value of another JSON type fails the whole answer with a Portuguese error.
struct MerchantIFood {
    std::optional<QString> id, name, corporateName;
    bool operator==(const MerchantIFood&) const = default;
};

struct MerchantIFoodDetailAddress {
    std::optional<QString> country, state, city, district, street, number, postalCode;
    std::optional<double> latitude, longitude;
    bool operator==(const MerchantIFoodDetailAddress&) const = default;
};

struct MerchantIFoodDetailOperationSaleChannel {
    std::optional<QString> name;
    std::optional<bool> enabled;
    bool operator==(const MerchantIFoodDetailOperationSaleChannel&) const = default;
};

struct MerchantIFoodDetailOperation {
    std::optional<QString> name;
    std::vector<MerchantIFoodDetailOperationSaleChannel> salesChannels;
    bool operator==(const MerchantIFoodDetailOperation&) const = default;
};

struct MerchantIFoodDetail {
    std::optional<QString> id, name, corporateName;
    std::optional<qint64> averageTicket;
    std::optional<bool> exclusive;
    std::optional<QString> type, status, createdAt, test;
    std::optional<MerchantIFoodDetailAddress> address;
    std::optional<std::vector<MerchantIFoodDetailOperation>> operations;
    bool operator==(const MerchantIFoodDetail&) const = default;
};

struct MerchantIFoodStatusMessage {
    std::optional<QString> title, subtitle, description;
    std::optional<qint64> priority;
    bool operator==(const MerchantIFoodStatusMessage&) const = default;
};

struct MerchantIFoodStatusReopenable {
    std::optional<QString> identifier, type;
    std::optional<bool> reopenable;
    bool operator==(const MerchantIFoodStatusReopenable&) const = default;
};

struct MerchantIFoodStatusValidation {
    std::optional<QString> id, code, state;
    std::optional<MerchantIFoodStatusMessage> message;
    bool operator==(const MerchantIFoodStatusValidation&) const = default;
};

struct MerchantIFoodStatus {
    std::optional<QString> operation, salesChannel;
    std::optional<bool> available;
    std::optional<QString> state;
    std::optional<MerchantIFoodStatusReopenable> reopenable;
    std::optional<std::vector<MerchantIFoodStatusValidation>> validations;
    std::optional<MerchantIFoodStatusMessage> message;
    bool operator==(const MerchantIFoodStatus&) const = default;
};

namespace MerchantIFoodJson {
// Each throws ApiIFoodException "Resposta inválida do iFood: ..." for another shape or type.
std::vector<MerchantIFood> lerMerchants(const QByteArray& body);
MerchantIFoodDetail lerDetail(const QByteArray& body);
std::vector<MerchantIFoodStatus> lerStatus(const QByteArray& body);
// Written back with the same keys in the same order; absent fields left out.
QByteArray escrever(const MerchantIFood& m);
QByteArray escrever(const MerchantIFoodDetail& d);
QByteArray escrever(const MerchantIFoodStatus& s);
}  // namespace MerchantIFoodJson
