#pragma once

#include "shared/module/module.h"

// The home screen at "/dashboard/".
class DashboardModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
