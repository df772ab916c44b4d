#pragma once

#include "shared/module/module.h"

// Manual stock entries: the list ("/"), the registration of a new or stored entry ("/adicionar",
// "/atualizar" with the id), the subgroup lookup of the quick product registration and the cost
// management, through which every manual entry is stored.
class EntradaManualModule : public Module {
public:
    std::vector<std::shared_ptr<Module>> imports() const override;
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
