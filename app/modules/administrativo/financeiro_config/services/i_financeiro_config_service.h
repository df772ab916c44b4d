#pragma once

#include "modules/administrativo/financeiro_config/dtos/financeiro_config_dto.h"

// What the customer page, the receivables and the settlement read of the financial settings.
class IFinanceiroConfigService {
public:
    virtual ~IFinanceiroConfigService() = default;
    // The one settings row; fails with "Configurações financeiras não encontradas." without it.
    virtual FinanceiroConfigDto get() const = 0;
};

// The settings' way to the centralised base (endpoint "financeiroconfigs").
class IFinanceiroConfigSincService {
public:
    virtual ~IFinanceiroConfigSincService() = default;
    virtual FinanceiroConfigDto post(const FinanceiroConfigDto& record) = 0;
    virtual FinanceiroConfigDto put(const FinanceiroConfigDto& record) = 0;
};
