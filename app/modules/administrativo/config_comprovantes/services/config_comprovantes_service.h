#pragma once

#include <memory>

#include "modules/administrativo/config_comprovantes/repositories/config_comprovantes_repository_local.h"
#include "shared/repositories/base_service.h"

// The receipt settings of this terminal, read fresh by every caller when it acts.
class IConfigComprovantesService {
public:
    virtual ~IConfigComprovantesService() = default;
    // The stored row, or the defaults (not stored) when there is none; never empty.
    virtual ConfigComprovantesDto getConfig() = 0;
    virtual std::optional<ConfigComprovantesDto> getFirst() = 0;
    virtual ConfigComprovantesDto saveOrUpdate(ConfigComprovantesDto record) = 0;
};

class ConfigComprovantesService final : public BaseService<ConfigComprovantesDto>, public IConfigComprovantesService {
public:
    explicit ConfigComprovantesService(std::shared_ptr<IConfigComprovantesRepositoryLocal> repository =
                                           std::make_shared<ConfigComprovantesRepositoryLocal>())
        : BaseService<ConfigComprovantesDto>(std::move(repository))
    {
    }
    ConfigComprovantesDto getConfig() override;
    std::optional<ConfigComprovantesDto> getFirst() override { return BaseService::getFirst(); }
    ConfigComprovantesDto saveOrUpdate(ConfigComprovantesDto record) override { return BaseService::saveOrUpdate(record); }
};
