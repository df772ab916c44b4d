#pragma once

#include "shared/module/module.h"

// "/relatorios/estoque_balanco": the differences of the finalised stock counts.
class EstoqueBalancoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
