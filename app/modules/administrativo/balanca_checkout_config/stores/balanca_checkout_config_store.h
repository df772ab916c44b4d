#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/administrativo/balanca_checkout_config/dtos/balanca_checkout_config_dto.h"
#include "shared/stores/observable.h"

// The observable form of the checkout-scale settings. UI thread only.
class BalancaCheckoutConfigStore {
public:
    // New base fields (a new time-based id) when `base` has no id yet.
    explicit BalancaCheckoutConfigStore(bool habilitada, BaseDtoFields base = {});

    BaseDtoFields base;
    Observable<bool> habilitada;
    Observable<std::optional<EnumModeloBalanca>> modeloBalanca;
    Observable<std::optional<QString>> porta;
    Observable<std::optional<int>> baudRate;
    Observable<std::optional<int>> bits;
    Observable<std::optional<EnumParity>> parity;
    Observable<std::optional<EnumStopBits>> stopBits;
    Observable<std::optional<int>> sleep;
    Observable<std::optional<int>> tempoLimite;

    void setHabilitada(bool v) { habilitada = v; }
    void setModeloBalanca(std::optional<EnumModeloBalanca> v) { modeloBalanca = v; }
    void setPorta(std::optional<QString> v) { porta = std::move(v); }
    void setBaudRate(std::optional<int> v) { baudRate = v; }
    void setBits(std::optional<int> v) { bits = v; }
    void setParity(std::optional<EnumParity> v) { parity = v; }
    void setStopBits(std::optional<EnumStopBits> v) { stopBits = v; }
    void setSleep(std::optional<int> v) { sleep = v; }
    void setTempoLimite(std::optional<int> v) { tempoLimite = v; }

    BalancaCheckoutConfigDto toDto() const;
    // The nine fields by name, one per line.
    QString toString() const;
};
using BalancaCheckoutConfigStorePtr = std::shared_ptr<BalancaCheckoutConfigStore>;

struct BalancaCheckoutConfigStoreFactory {
    // Before anything was saved: off, 4800 baud, 8 bits, no parity, one stop bit, sleep 100 ms,
    // time limit 3000 ms; no model, no port.
    static BalancaCheckoutConfigStorePtr padrao();
    static BalancaCheckoutConfigStorePtr fromDto(const BalancaCheckoutConfigDto& dto);
};
