#pragma once

#include "shared/module/module.h"

// Route "/" opens the device settings page.
class ConfigDispositivoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
