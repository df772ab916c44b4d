#pragma once

#include <memory>
#include <vector>

#include "modules/administrativo/dfe_config/dfe_config_repository_local.h"
#include "shared/repositories/base_service.h"

// The DF-e query state in the centralised base ("dfeconfig"), shared by the company's devices.
class IDfeConfigSincService {
public:
    virtual ~IDfeConfigSincService() = default;
    virtual DfeConfigDto post(const DfeConfigDto& record) = 0;
    virtual DfeConfigDto put(const DfeConfigDto& record) = 0;
    virtual std::vector<DfeConfigDto> getAll() = 0;
};

class IDfeConfigService {
public:
    virtual ~IDfeConfigService() = default;
    virtual DfeConfigDto getConfig() = 0;
    virtual DfeConfigDto getConfigCloud() = 0;
    // Stored here and, with the centralised base active, there first.
    virtual DfeConfigDto saveOrUpdate(DfeConfigDto& record) = 0;
    virtual void saveOrUpdateInTransactionLocal(DfeConfigDto& record, Transaction& txn) = 0;
};

class DfeConfigService final : public BaseService<DfeConfigDto>, public IDfeConfigService {
public:
    explicit DfeConfigService(std::shared_ptr<IDfeConfigRepositoryLocal> repository = std::make_shared<DfeConfigRepositoryLocal>(),
                              std::shared_ptr<IDfeConfigSincService> sinc = nullptr);

    // The local row, created first when missing.
    DfeConfigDto getConfig() override;
    // The centralised base's row, copied into the local one; created there when it has none.
    DfeConfigDto getConfigCloud() override;
    DfeConfigDto saveOrUpdate(DfeConfigDto& record) override { return BaseService<DfeConfigDto>::saveOrUpdate(record); }
    // Locally only, inside the caller's transaction (stored with the documents received).
    void saveOrUpdateInTransactionLocal(DfeConfigDto& record, Transaction& txn) override;

    DfeConfigDto onPostBaseCentralizada(const DfeConfigDto& record) override;
    DfeConfigDto onPutBaseCentralizada(const DfeConfigDto& record, Transaction* txn) override;

private:
    IDfeConfigSincService& sinc() const;
    std::shared_ptr<IDfeConfigRepositoryLocal> local_;
    std::shared_ptr<IDfeConfigSincService> sinc_;
};
