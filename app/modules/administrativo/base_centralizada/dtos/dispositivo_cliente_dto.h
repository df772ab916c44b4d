#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One device of the company: the fields the device lookup shows and picks by, and the NFC-e
// series the device issues with.
struct DispositivoClienteDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
    int codigoDispositivo = 1;
    // The device's id in the centralised base (the one its state holds).
    std::optional<QString> idDispositivo = std::nullopt;
    std::optional<int> numeroSerieNfce = std::nullopt;
    bool operator==(const DispositivoClienteDto&) const = default;
};
Q_DECLARE_METATYPE(DispositivoClienteDto)
