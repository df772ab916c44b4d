#pragma once

#include <memory>

#include "modules/administrativo/impressora_config/impressora_config_repository_local.h"
#include "shared/repositories/base_service.h"

// The device's printer settings. Nothing goes to the centralised base: a save stays here.
class ImpressoraConfigService : public BaseService<ImpressoraConfigDto> {
public:
    explicit ImpressoraConfigService(std::shared_ptr<ImpressoraConfigRepositoryLocal> repository)
        : BaseService<ImpressoraConfigDto>(std::move(repository)) {}
};
using IImpressoraConfigService = ImpressoraConfigService;
