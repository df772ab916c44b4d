#pragma once

#include "shared/module/module.h"

// Route "/" opens "Pesavio": the weighing app's password, products and linked devices.
class PesavioModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
