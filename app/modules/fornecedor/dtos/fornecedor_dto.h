#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The supplier fields the supplier lookup field shows and filters by.
struct FornecedorDto {
    BaseDtoFields base;
    std::optional<QString> nomeFantasia = std::nullopt;
    std::optional<QString> razaoSocial = std::nullopt;
};
Q_DECLARE_METATYPE(FornecedorDto)
