#pragma once

#include "shared/module/module.h"

// "iFood" under the settings: the marketplace sign-in, merchant and status.
class ConfiguracaoIFoodModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
