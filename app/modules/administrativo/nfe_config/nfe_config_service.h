#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"

class NfeConfigRepositoryLocal;

// The NF-e settings row.
class INfeConfigService {
public:
    virtual ~INfeConfigService() = default;
    virtual std::optional<NfeConfigDto> getFirst() = 0;
    // Stores the row and gives it back as stored.
    virtual NfeConfigDto saveOrUpdate(NfeConfigDto& record);
};

// The settings row in the local database. Blocking: callers on the UI thread go through
// Background::run.
class NfeConfigService : public INfeConfigService {
public:
    NfeConfigService();
    ~NfeConfigService() override;
    std::optional<NfeConfigDto> getFirst() override;
    NfeConfigDto saveOrUpdate(NfeConfigDto& record) override;

private:
    std::unique_ptr<NfeConfigRepositoryLocal> repository_;
};
