#pragma once

#include "shared/module/module.h"

// "fiscal" under the settings hub: the index and the outgoing default tax page.
class FiscalModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
