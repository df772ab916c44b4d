/*
 * Declares the bindings and the route of the gross margin report.
 */
#pragma once

#include "shared/module/module.h"

// "/relatorios/margem_bruta_sobre_vendas".
class MargemBrutaSobreVendasModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
