#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One device of the company: the fields the device lookup shows and picks by.
struct DispositivoClienteDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
    // The device identity stamped on the rows it writes.
    std::optional<QString> idDispositivo = std::nullopt;
    bool operator==(const DispositivoClienteDto&) const = default;
};
Q_DECLARE_METATYPE(DispositivoClienteDto)
