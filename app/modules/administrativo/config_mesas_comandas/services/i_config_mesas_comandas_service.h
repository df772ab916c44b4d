#pragma once

#include <optional>

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"

// The tables-and-tabs settings row; the settings module implements it.
class IConfigMesasComandasService {
public:
    virtual ~IConfigMesasComandasService() = default;
    virtual std::optional<ConfigMesasComandasDto> getFirst() const = 0;
};

// The settings' way to the centralised base ("configMesasComandas"); the synchronisation binds
// it. The record sent comes back as the base stored it.
class IConfigMesasComandasSincService {
public:
    virtual ~IConfigMesasComandasSincService() = default;
    virtual ConfigMesasComandasDto post(const ConfigMesasComandasDto& config) = 0;
    virtual ConfigMesasComandasDto put(const ConfigMesasComandasDto& config) = 0;
};
