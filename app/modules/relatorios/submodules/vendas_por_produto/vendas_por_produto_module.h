/*
 * Declares the module that supplies the bindings and route of this report.
 */
#pragma once

#include "shared/module/module.h"

// "/relatorios/vendas_por_produto".
class VendasPorProdutoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
