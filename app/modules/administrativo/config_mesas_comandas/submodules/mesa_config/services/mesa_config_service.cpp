/*
 * Raises a table's version around a save and sends records to the centralised base. The three
 * saves share one pattern: remember the version, raise it, call the base class, and put it back if
 * that throws. The hooks at the end go through sinc(), which refuses when no synchronisation was
 * given.
 */
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"

MesaConfigService::MesaConfigService(std::shared_ptr<MesaConfigRepositoryLocal> repository, std::shared_ptr<IMesaConfigSincService> sinc)
    : BaseService<MesaConfigDto>(std::move(repository)), sinc_(std::move(sinc))
{
}

MesaConfigDto MesaConfigService::saveOrUpdate(MesaConfigDto& record)
{
    const qint64 antes = record.versao;
    record.versao = antes + 1;
    try {
        return BaseService::saveOrUpdate(record);
    } catch (...) {
        record.versao = antes;
        throw;
    }
}

// The version is already raised here, so the overload that takes the RemoteSave answer in a
// transaction passes it on without raising it again: 4 becomes 5 once, not 6.
MesaConfigService::RemoteSave MesaConfigService::saveRemote(MesaConfigDto& record)
{
    const qint64 antes = record.versao;
    record.versao = antes + 1;
    try {
        return BaseService::saveRemote(record);
    } catch (...) {
        record.versao = antes;
        throw;
    }
}

MesaConfigDto MesaConfigService::saveOrUpdateInTransaction(MesaConfigDto& record, Transaction& txn)
{
    const qint64 antes = record.versao;
    record.versao = antes + 1;
    try {
        return BaseService::saveOrUpdateInTransaction(record, txn);
    } catch (...) {
        record.versao = antes;
        throw;
    }
}

IMesaConfigSincService& MesaConfigService::sinc() const
{
    if (!sinc_) throw AppException(QStringLiteral("A sincronização das mesas com a base centralizada não está disponível."));
    return *sinc_;
}

MesaConfigDto MesaConfigService::onPostBaseCentralizada(const MesaConfigDto& record) { return sinc().post(record); }
MesaConfigDto MesaConfigService::onPutBaseCentralizada(const MesaConfigDto& record, Transaction*) { return sinc().put(record); }
// A removal travels as a put of the record, not as a separate delete call.
std::optional<MesaConfigDto> MesaConfigService::onDeleteBaseCentralizada(const MesaConfigDto& record) { return sinc().put(record); }
