#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_dto.h"
#include "modules/app_config/app_config_service.h"

class IConfiguracaoFiscalService;

// Reads the one-row configuration records, from the database on every call.
class ConfigurationManager {
public:
    explicit ConfigurationManager(std::shared_ptr<AppConfigService> appConfigService)
        : appConfigService_(std::move(appConfigService)) {}
    std::optional<AppConfigDto> appConfig() const { return appConfigService_->getFirst(); }
    // The default tax settings row, or none.
    std::optional<ConfiguracaoFiscalDto> configFiscal() const;
    // The service configFiscal reads; a local one until the root module binds its own.
    void setConfiguracaoFiscalService(std::shared_ptr<IConfiguracaoFiscalService> service);

private:
    std::shared_ptr<AppConfigService> appConfigService_;
    mutable std::shared_ptr<IConfiguracaoFiscalService> configFiscalService_;
};
