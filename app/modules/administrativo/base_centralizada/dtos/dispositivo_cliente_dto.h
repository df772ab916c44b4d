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
    // Written out: a comparison in the marker base would make every two records of the same
    // device equal.
    bool operator==(const DispositivoClienteDto& o) const
    {
        return idDispositivo == o.idDispositivo && base == o.base && nome == o.nome &&
               codigoDispositivo == o.codigoDispositivo && numeroSerieNfce == o.numeroSerieNfce;
    }
};
