/*
 * Connects the tab number service to its repository and to the centralised base, sending the three
 * remote hooks through one checked accessor.
 */
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/services/comanda_config_service.h"

// The base is initialised first and receives a copy of the pointer; only then is it moved into
// comandas_.
ComandaConfigService::ComandaConfigService(std::shared_ptr<ComandaConfigRepositoryLocal> repository,
                                           std::shared_ptr<IComandaConfigSincService> sinc)
    : BaseService<ComandaConfigDto>(repository), comandas_(std::move(repository)), sinc_(std::move(sinc))
{
}

IComandaConfigSincService& ComandaConfigService::sinc() const
{
    if (!sinc_) throw AppException(QStringLiteral("A sincronização das comandas com a base centralizada não está disponível."));
    return *sinc_;
}

ComandaConfigDto ComandaConfigService::onPostBaseCentralizada(const ComandaConfigDto& record) { return sinc().post(record); }
ComandaConfigDto ComandaConfigService::onPutBaseCentralizada(const ComandaConfigDto& record, Transaction*) { return sinc().put(record); }
// A deletion travels as a put of the record, since the synchronisation interface has no delete
// operation.
std::optional<ComandaConfigDto> ComandaConfigService::onDeleteBaseCentralizada(const ComandaConfigDto& record)
{
    return sinc().put(record);
}
