#pragma once

#include <memory>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "shared/repositories/base_service.h"

// The table numbers' way to the centralised base ("mesaConfig"); the synchronisation binds it.
class IMesaConfigSincService {
public:
    virtual ~IMesaConfigSincService() = default;
    virtual MesaConfigDto post(const MesaConfigDto& mesa) = 0;
    virtual MesaConfigDto put(const MesaConfigDto& mesa) = 0;
};

// Table numbers. Every save raises the table's version by one before it is sent or written, so
// other devices see the change; a save that fails gives the version back.
class MesaConfigService : public BaseService<MesaConfigDto> {
public:
    MesaConfigService(std::shared_ptr<MesaConfigRepositoryLocal> repository, std::shared_ptr<IMesaConfigSincService> sinc);

    MesaConfigDto saveOrUpdate(MesaConfigDto& record);
    RemoteSave saveRemote(MesaConfigDto& record);
    MesaConfigDto saveOrUpdateInTransaction(MesaConfigDto& record, Transaction& txn);
    MesaConfigDto saveOrUpdateInTransaction(RemoteSave& answer, Transaction& txn)
    {
        return BaseService::saveOrUpdateInTransaction(answer, txn);
    }

    MesaConfigDto onPostBaseCentralizada(const MesaConfigDto& record) override;
    MesaConfigDto onPutBaseCentralizada(const MesaConfigDto& record, Transaction* txn) override;
    std::optional<MesaConfigDto> onDeleteBaseCentralizada(const MesaConfigDto& record) override;

private:
    IMesaConfigSincService& sinc() const;
    std::shared_ptr<IMesaConfigSincService> sinc_;
};
using IMesaConfigService = MesaConfigService;
