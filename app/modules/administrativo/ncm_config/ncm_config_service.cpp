#include "modules/administrativo/ncm_config/ncm_config_service.h"

#include "modules/app_config/app_config_repository_local.h"
#include "shared/data_loader/ncm_config_data_loader.h"

void NcmConfigService::fillNcmConfig(const std::optional<QString>& siglaEstado)
{
    NcmConfigDataLoader(std::make_shared<AppConfigFonteNcm>()).updateIbptaxFromCsvFile(siglaEstado);
}
