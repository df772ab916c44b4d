/*
 * Binds the shared BaseService operations to the settings DTO and adds none of its own. A caller
 * may pass another repository; otherwise the constructor creates a ConfigDispositivoRepository.
 */
#pragma once

#include <memory>

#include "modules/administrativo/config_dispositivo/config_dispositivo_repository.h"
#include "shared/repositories/base_service.h"

// The device settings row: local only, no write-through.
class ConfigDispositivoService : public BaseService<ConfigDispositivoDto> {
public:
    explicit ConfigDispositivoService(std::shared_ptr<IConfigDispositivoRepository> repository =
                                          std::make_shared<ConfigDispositivoRepository>())
        : BaseService(std::move(repository))
    {
    }
};
using IConfigDispositivoService = ConfigDispositivoService;
