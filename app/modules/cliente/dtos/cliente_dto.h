#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The customer record as far as the lookup field reads it; the customer module completes it.
struct ClienteDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
};
Q_DECLARE_METATYPE(ClienteDto)
