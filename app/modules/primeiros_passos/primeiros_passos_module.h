#pragma once

#include "shared/module/module.h"

// Route "/": the start-up page, and the start-up error screen as its module route.
class PrimeirosPassosModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
