#pragma once

#include "shared/module/module.h"

// "/relatorios/rel_estoque": the products' stock valued at cost and at sale price.
class EstoqueRelModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
