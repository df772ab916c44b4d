#pragma once

#include "shared/module/module.h"

// "Crediário" under the settings: the financial settings page.
class FinanceiroConfigModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
