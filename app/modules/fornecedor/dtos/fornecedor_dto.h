#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The supplier record as far as the lookup field reads it; the supplier module completes it.
struct FornecedorDto {
    BaseDtoFields base;
    std::optional<QString> nomeFantasia = std::nullopt;
    std::optional<QString> razaoSocial = std::nullopt;
};
Q_DECLARE_METATYPE(FornecedorDto)
