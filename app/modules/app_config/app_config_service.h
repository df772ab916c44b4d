#pragma once

#include <memory>

#include "modules/app_config/app_config_repository_local.h"
#include "shared/repositories/base_service.h"

class AppConfigService : public BaseService<AppConfigDto> {
public:
    AppConfigService(std::shared_ptr<AppConfigRepositoryLocal> repository,
                     std::shared_ptr<AppConfigDefaultUfRepositoryLocal> defaultUf);
    // The settings row with the per-state defaults attached, or nothing.
    std::optional<AppConfigDto> getFirst() const;
    void saveExibirProdutosPDVEmGrid(bool value) { repository_->saveExibirProdutosPDVEmGrid(value); }

private:
    std::shared_ptr<AppConfigRepositoryLocal> repository_;
    std::shared_ptr<AppConfigDefaultUfRepositoryLocal> defaultUf_;
};
using IAppConfigService = AppConfigService;
