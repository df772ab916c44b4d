#pragma once

#include "shared/module/module.h"

// The stock entry routes, mounted under the hub and under the purchase invoices: the manual
// entries ("/entrada_manual"); the invoice-based entries ("/entrada_nota_fiscal_compra") join
// as their module is added.
class EntradaModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;
};

// Hands the stock entry repository to the modules that import it.
class EntradaExportModule : public Module {
public:
    void exportedBinds(Injector& injector) override;
};
