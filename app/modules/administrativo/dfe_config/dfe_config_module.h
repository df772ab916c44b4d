#pragma once

#include "shared/module/module.h"

// The DF-e query state for the modules that query the distribution service.
class DfeConfigModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override { return {}; }
};
