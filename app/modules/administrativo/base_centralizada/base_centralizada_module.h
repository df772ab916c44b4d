#pragma once

#include "shared/module/module.h"

// The centralised-base screens: "/" the synchronisation page.
class BaseCentralizadaModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
