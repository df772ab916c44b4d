#pragma once

#include "shared/module/module.h"

// Route "/" opens "Precivo": the price-check app's password and linked devices.
class BuscaPrecoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
