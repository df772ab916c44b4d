#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// A configured service fee: the fields its lookup field shows and picks by.
struct TaxaServicoDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
};
Q_DECLARE_METATYPE(TaxaServicoDto)
