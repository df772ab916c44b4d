#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One device of the company: the fields the device lookup shows and picks by, and the NFC-e
// series the device issues with. Stamped with the device's id in the centralised base
// (`idDispositivo`), and queued by its triggers.
struct DispositivoClienteDto : ISincTriggerDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
    int codigoDispositivo = 1;
    std::optional<int> numeroSerieNfce = std::nullopt;
    bool operator==(const DispositivoClienteDto&) const = default;
};
Q_DECLARE_METATYPE(DispositivoClienteDto)
