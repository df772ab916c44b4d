#pragma once

#include <memory>
#include <optional>

#include "modules/app_config/app_config_service.h"

// Reads the one-row configuration records, from the database on every call.
class ConfigurationManager {
public:
    explicit ConfigurationManager(std::shared_ptr<AppConfigService> appConfigService)
        : appConfigService_(std::move(appConfigService)) {}
    std::optional<AppConfigDto> appConfig() const { return appConfigService_->getFirst(); }

private:
    std::shared_ptr<AppConfigService> appConfigService_;
};
