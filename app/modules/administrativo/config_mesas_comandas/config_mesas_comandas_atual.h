#pragma once

#include <optional>

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "shared/stores/observable.h"

// The tables-and-tabs settings in force for the whole run.
class IConfigMesasComandasAtual {
public:
    virtual ~IConfigMesasComandasAtual() = default;

    // None while no row exists (the service then reads as off).
    Observable<std::optional<ConfigMesasComandasDto>> configMesasComandas;

    void setConfigMesasComandasDto(const std::optional<ConfigMesasComandasDto>& config) { configMesasComandas = config; }
    // Reads the stored row into configMesasComandas.
    virtual void carregarConfigMesasComandas() = 0;
};
