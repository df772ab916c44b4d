/*
 * Keeps the DF-e query state in the local table and, through BaseService's hooks, in the
 * centralised base. Reads create the row when there is none, and a separate path writes only
 * locally inside a caller's transaction.
 */
#include "modules/administrativo/dfe_config/services/dfe_config_service.h"

DfeConfigService::DfeConfigService(std::shared_ptr<IDfeConfigRepositoryLocal> repository, std::shared_ptr<IDfeConfigSincService> sinc)
    : BaseService<DfeConfigDto>(repository), local_(std::move(repository)), sinc_(std::move(sinc))
{
}

IDfeConfigSincService& DfeConfigService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização da consulta DF-e com a base centralizada não está disponível."));
    return *sinc_;
}

DfeConfigDto DfeConfigService::getConfig()
{
    // An existing row is returned untouched; otherwise the new one goes through saveOrUpdate, so
    // it also reaches the centralised base when that is active.
    if (std::optional<DfeConfigDto> atual = local_->getFirst()) return *atual;
    DfeConfigDto novo = DfeConfigDto::novo();
    return saveOrUpdate(novo);
}

DfeConfigDto DfeConfigService::getConfigCloud()
{
    // Throws without a synchronisation service, before anything local has changed.
    const std::vector<DfeConfigDto> remotos = sinc().getAll();
    if (remotos.empty()) {
        DfeConfigDto novo = DfeConfigDto::novo();
        return saveOrUpdate(novo);
    }
    // Only the first remote record counts; further ones are ignored.
    DfeConfigDto remoto = remotos.front();
    local_->update(remoto, true);
    return remoto;
}

void DfeConfigService::saveOrUpdateInTransactionLocal(DfeConfigDto& record, Transaction& txn)
{
    // Passing the transaction to the check makes it find a row inserted earlier in that same
    // transaction, which would otherwise be inserted twice.
    if (local_->dataExists(record.base.id, &txn)) local_->updateInTransaction(record, txn);
    else local_->saveInTransaction(record, txn);
}

DfeConfigDto DfeConfigService::onPostBaseCentralizada(const DfeConfigDto& record) { return sinc().post(record); }

DfeConfigDto DfeConfigService::onPutBaseCentralizada(const DfeConfigDto& record, Transaction*) { return sinc().put(record); }
