#pragma once

#include "shared/module/module.h"

// Route "/" opens the tables-and-tabs screen; "/finalizar_comandas" the closing of several tabs.
class MesasComandasModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
