#pragma once

#include "shared/module/module.h"

// Route "/" opens the restore page.
class RestaurarBackupModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
