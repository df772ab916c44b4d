#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The operator record as far as the lookup field reads it; the operators module completes it.
struct OperadorDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
};
Q_DECLARE_METATYPE(OperadorDto)
