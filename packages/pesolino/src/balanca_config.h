#pragma once

#include <optional>

#include <QString>

#include "pesolino/src/balanca_enums.h"

// The serial settings of one reading, built by the caller for each reading.
class BalancaConfig {
public:
    // The word that asks for automatic detection of the port, exactly so written.
    static QString automatica();

    // `tempoLimite` (ms) is taken as the settings carry it; no step of the reading uses it.
    BalancaConfig(std::optional<EnumModeloBalanca> modeloBalanca, QString porta, int baudRate, int bits,
                  std::optional<EnumParity> parity, std::optional<EnumStopBits> stopBits, int sleep, int tempoLimite);

    std::optional<EnumModeloBalanca> modeloBalanca;
    QString porta;
    int baudRate;
    int bits;
    std::optional<EnumParity> parity;
    std::optional<EnumStopBits> stopBits;
    // Pause (ms) between the request byte and the look for an answer; 0 or less: none.
    int sleep;

    bool portaAutomatica() const { return porta == automatica(); }
};
