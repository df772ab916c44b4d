#include "modules/app_config/app_config_service.h"

AppConfigService::AppConfigService(std::shared_ptr<AppConfigRepositoryLocal> repository,
                                   std::shared_ptr<AppConfigDefaultUfRepositoryLocal> defaultUf)
    : BaseService<AppConfigDto>(repository), repository_(std::move(repository)), defaultUf_(std::move(defaultUf))
{
}

std::optional<AppConfigDto> AppConfigService::getFirst() const
{
    auto config = repository_->getFirst();
    if (config) config->configDefaultUf = defaultUf_->getAll();
    return config;
}
