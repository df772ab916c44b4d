#pragma once

#include <optional>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"

// The NF-e settings row; the fiscal settings module implements it.
class INfeConfigService {
public:
    virtual ~INfeConfigService() = default;
    virtual std::optional<NfeConfigDto> getFirst() = 0;
};
