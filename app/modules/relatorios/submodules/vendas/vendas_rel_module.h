#pragma once

#include "shared/module/module.h"

// "/relatorios/vendas": the sales report; the argument "filtro_periodo" (0 to 5) presets the period.
class VendasRelModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
