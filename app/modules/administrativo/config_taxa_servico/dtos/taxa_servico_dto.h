#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// A configured service fee, as far as the lookup field reads it; the service-fee settings
// module completes it.
struct TaxaServicoDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
};
Q_DECLARE_METATYPE(TaxaServicoDto)
