#pragma once

#include <optional>

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"

// The tables-and-tabs settings row; the settings module implements it.
class IConfigMesasComandasService {
public:
    virtual ~IConfigMesasComandasService() = default;
    virtual std::optional<ConfigMesasComandasDto> getFirst() const = 0;
};
