#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One device of the company, as far as the device lookup reads it; the centralised-base module
// completes it.
struct DispositivoClienteDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
};
Q_DECLARE_METATYPE(DispositivoClienteDto)
