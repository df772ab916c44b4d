#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The marketplace settings row (config_ifood): the switch and token the catalogue change records
// depend on.
struct ConfiguracaoIFoodDto {
    BaseDtoFields base;
    bool ifoodHabilitado = false;
    std::optional<QString> accessToken;
};
