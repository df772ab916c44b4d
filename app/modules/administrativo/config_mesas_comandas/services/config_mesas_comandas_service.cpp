/*
 * Saves the settings in two steps, storing and then announcing, and forwards centralised-base
 * writes to the synchronisation service. The hooks at the end reach that service through sinc(),
 * which turns a missing one into an exception.
 */
#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"

#include "shared/services/logger.h"

ConfigMesasComandasService::ConfigMesasComandasService(std::shared_ptr<ConfigMesasComandasRepositoryLocal> repository,
                                                       std::shared_ptr<IConfigMesasComandasSincService> sinc)
    : BaseService<ConfigMesasComandasDto>(std::move(repository)), sinc_(std::move(sinc))
{
}

ConfigMesasComandasDto ConfigMesasComandasService::saveOrUpdate(ConfigMesasComandasDto& record)
{
    // Storing comes first: if it throws, nothing is announced. Listeners get the returned row, not
    // the caller's argument.
    ConfigMesasComandasDto salvo = gravar(record);
    publicar(salvo);
    return salvo;
}

void ConfigMesasComandasService::publicar(const ConfigMesasComandasDto& salvo)
{
    try {
        // The callback may be unbound, and calling an empty std::function would throw.
        if (aoSalvar) aoSalvar(salvo);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace(), true);
    }
}

IConfigMesasComandasSincService& ConfigMesasComandasService::sinc() const
{
    // The pointer may be null, so it is checked here before being dereferenced for both hooks.
    if (!sinc_)
        throw AppException(
            QStringLiteral("A sincronização das configurações de mesas e comandas com a base centralizada não está disponível."));
    return *sinc_;
}

ConfigMesasComandasDto ConfigMesasComandasService::onPostBaseCentralizada(const ConfigMesasComandasDto& record)
{
    return sinc().post(record);
}

// The transaction is left unused, so the remote put does not take part in it.
ConfigMesasComandasDto ConfigMesasComandasService::onPutBaseCentralizada(const ConfigMesasComandasDto& record, Transaction*)
{
    return sinc().put(record);
}
