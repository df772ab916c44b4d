/*
 * Reads the tax settings row through a service made on first use, unless one was set before.
 */
#include "modules/app_config/configuration_manager.h"

#include "modules/administrativo/fiscal/services/configuracao_fiscal_service.h"

std::optional<ConfiguracaoFiscalDto> ConfigurationManager::configFiscal() const
{
    if (!configFiscalService_) configFiscalService_ = std::make_shared<ConfiguracaoFiscalService>();
    return configFiscalService_->getFirst();
}

void ConfigurationManager::setConfiguracaoFiscalService(std::shared_ptr<IConfiguracaoFiscalService> service)
{
    // Setting null makes the next configFiscal create the local service again.
    configFiscalService_ = std::move(service);
}
