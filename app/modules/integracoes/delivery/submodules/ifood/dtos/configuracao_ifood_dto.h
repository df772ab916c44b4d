#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The marketplace settings row (config_ifood), as far as the catalogue change records read it.
struct ConfiguracaoIFoodDto {
    BaseDtoFields base;
    bool ifoodHabilitado = false;
    std::optional<QString> accessToken;
};
