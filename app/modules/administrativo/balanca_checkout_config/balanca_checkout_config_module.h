#pragma once

#include "shared/module/module.h"

// Route "/" opens "Balança checkout", the checkout-scale settings of this device.
class BalancaCheckoutConfigModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
