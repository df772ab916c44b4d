#pragma once

#include <optional>

#include <QString>

#include "pesolino/src/balanca_enums.h"
#include "shared/dtos/base_dto_fields.h"

class BalancaConfig;

// The checkout-scale settings of this installation; kept on the device only.
struct BalancaCheckoutConfigDto {
    BaseDtoFields base;
    bool habilitada = false;
    std::optional<EnumModeloBalanca> modeloBalanca;
    std::optional<QString> porta;
    std::optional<int> baudRate;
    std::optional<int> bits;
    std::optional<EnumParity> parity;
    std::optional<EnumStopBits> stopBits;
    std::optional<int> sleep;
    std::optional<int> tempoLimite;

    // The settings of one reading; port, line speed, data bits, sleep and time limit must be
    // there, else the settings' own message is thrown.
    BalancaConfig toBalancaConfig() const;
};
