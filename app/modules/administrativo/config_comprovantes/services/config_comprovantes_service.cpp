/*
 * Answers with the first stored row, or with a freshly built default record when none exists.
 */
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"

#include "modules/administrativo/config_comprovantes/stores/config_comprovantes_store.h"

ConfigComprovantesDto ConfigComprovantesService::getConfig()
{
    if (auto stored = BaseService::getFirst()) return *stored;
    return ConfigComprovantesFactory::newDto();
}
