#pragma once

#include "shared/module/module.h"

// Route "/" opens the version history.
class ReleaseNotesModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
