#pragma once

#include <optional>
#include <utility>

#include <QString>
#include <nlohmann/json_fwd.hpp>

// How one entity travels to and from the centralised base: a record and the id of the device
// that sends it. `fromJson` builds a fresh record from the object and keeps the device id read;
// `toJson` writes a new object.
template <typename T>
class ISincContract {
public:
    using Record = T;

    ISincContract() = default;
    ISincContract(std::optional<T> record, std::optional<QString> idDispositivo)
        : record(std::move(record)), idDispositivo(std::move(idDispositivo)) {}
    virtual ~ISincContract() = default;

    virtual void fromJson(const nlohmann::ordered_json& json) = 0;
    virtual nlohmann::ordered_json toJson() const = 0;

    std::optional<T> record;
    std::optional<QString> idDispositivo;
};
