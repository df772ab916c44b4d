#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "shared/repositories/base_service.h"

class INfeConfigRepositoryLocal;

// The settings' copy in the centralised base ("NfeConfigs"): sends the record, answers with
// the stored one.
class INfeConfigSincService {
public:
    virtual ~INfeConfigSincService() = default;
    virtual NfeConfigDto post(const NfeConfigDto& record) = 0;
    virtual NfeConfigDto put(const NfeConfigDto& record) = 0;
};

// The NF-e settings row.
class INfeConfigService {
public:
    using RemoteSave = BaseService<NfeConfigDto>::RemoteSave;
    virtual ~INfeConfigService() = default;
    virtual std::optional<NfeConfigDto> getFirst() = 0;
    // Stores the row and gives it back as stored.
    virtual NfeConfigDto saveOrUpdate(NfeConfigDto& record);
    virtual NfeConfigDto adicionarCertificado(NfeConfigDto record);
    virtual void updateNfcContingenciaOffline(const NfeConfigDto& record);
    // The two halves of a save inside the caller's transaction: the record's own checks and the
    // centralised base before the transaction opens, then the local row inside it.
    virtual RemoteSave saveOrUpdateRemoto(const NfeConfigDto& record);
    virtual NfeConfigDto saveOrUpdateInTransaction(RemoteSave& answer, Transaction& txn);
};

// The settings row in the local database. Blocking: callers on the UI thread go through
// Background::run.
class NfeConfigService : public BaseService<NfeConfigDto>, public INfeConfigService {
public:
    explicit NfeConfigService(std::shared_ptr<INfeConfigRepositoryLocal> repository = nullptr,
                              std::shared_ptr<INfeConfigSincService> sinc = nullptr);
    ~NfeConfigService() override;

    std::optional<NfeConfigDto> getFirst() override;
    NfeConfigDto saveOrUpdate(NfeConfigDto& record) override;
    NfeConfigDto adicionarCertificado(NfeConfigDto record) override;
    void updateNfcContingenciaOffline(const NfeConfigDto& record) override;
    RemoteSave saveOrUpdateRemoto(const NfeConfigDto& record) override;
    NfeConfigDto saveOrUpdateInTransaction(RemoteSave& answer, Transaction& txn) override;
    using BaseService::saveOrUpdateInTransaction;

    // Only a switched-on record travels; a failure stops the local write.
    NfeConfigDto onPostBaseCentralizada(const NfeConfigDto& record) override;
    NfeConfigDto onPutBaseCentralizada(const NfeConfigDto& record, Transaction* txn) override;

private:
    INfeConfigSincService& sinc() const;
    std::shared_ptr<INfeConfigRepositoryLocal> local_;
    std::shared_ptr<INfeConfigSincService> sinc_;
};
