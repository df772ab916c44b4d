#pragma once

#include "shared/module/module.h"

// "/relatorios/estoque_minimo": the products below their minimum stock.
class EstoqueMinimoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
