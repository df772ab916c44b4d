#pragma once

#include <optional>
#include <utility>

#include <QString>
#include <nlohmann/json_fwd.hpp>

// A contract's JSON side, which the sync services' requests use without knowing the record.
class SincContractJson {
public:
    virtual ~SincContractJson() = default;
    virtual void fromJson(const nlohmann::ordered_json& json) = 0;
    virtual nlohmann::ordered_json toJson() const = 0;
};

// How one entity travels to and from the centralised base: a record and the id of the device
// that sends it. `fromJson` builds a fresh record from the object and keeps the device id read;
// `toJson` writes a new object.
template <typename T>
class ISincContract : public SincContractJson {
public:
    using Record = T;

    ISincContract() = default;
    ISincContract(std::optional<T> record, std::optional<QString> idDispositivo)
        : record(std::move(record)), idDispositivo(std::move(idDispositivo)) {}
    ~ISincContract() override = default;

    std::optional<T> record;
    std::optional<QString> idDispositivo;
};
