/*
 * Declares the sales evolution route's module, with its bindings and its routes.
 */
#pragma once

#include "shared/module/module.h"

// "/relatorios/evolucao_vendas".
class EvolucaoVendasModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
