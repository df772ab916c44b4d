#pragma once

#include "modules/administrativo/financeiro_config/dtos/financeiro_config_dto.h"

// Where the settlement rules read the financial settings.
class IFinanceiroConfigService {
public:
    virtual ~IFinanceiroConfigService() = default;
    // The single settings row; fails when it is missing.
    virtual FinanceiroConfigDto get() = 0;
};

class FinanceiroConfigService final : public IFinanceiroConfigService {
public:
    FinanceiroConfigDto get() override;
};
