#pragma once

#include "shared/module/module.h"

// The cities, mounted by the settings area at "cidade": "buscar" picks one for an address.
class CidadeModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
