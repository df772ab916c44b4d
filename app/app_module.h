#pragma once

#include "shared/module/module.h"

// The composition root: what the whole process shares, and the top-level routes.
class AppModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
