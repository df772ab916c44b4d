/*
 * Gives the checkout-scale settings a service by handing their local repository to the generic
 * base service.
 */
#pragma once

#include <memory>

#include "modules/administrativo/balanca_checkout_config/repositories/balanca_checkout_config_repository_local.h"
#include "shared/repositories/base_service.h"

// The checkout-scale settings row: `getFirst` and `saveOrUpdate`, local only.
class BalancaCheckoutConfigService : public BaseService<BalancaCheckoutConfigDto> {
public:
    // Without an argument the service creates its own repository; passing one lets the caller
    // share or replace it.
    explicit BalancaCheckoutConfigService(std::shared_ptr<IBalancaCheckoutConfigRepositoryLocal> repository =
                                              std::make_shared<BalancaCheckoutConfigRepositoryLocal>())
        : BaseService<BalancaCheckoutConfigDto>(std::move(repository))
    {
    }
};
using IBalancaCheckoutConfigService = BalancaCheckoutConfigService;
