#pragma once

#include "shared/module/module.h"

// Route "/" opens the backup page.
class BackupModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
