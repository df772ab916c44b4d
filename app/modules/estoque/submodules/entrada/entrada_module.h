#pragma once

#include "shared/module/module.h"

// The stock entry routes, mounted under the hub and under the purchase invoices. The manual
// entries ("/entrada_manual") and the invoice-based entries ("/entrada_nota_fiscal_compra")
// join as their modules are added.
class EntradaModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override { return {}; }
};

// Hands the stock entry repository to the modules that import it.
class EntradaExportModule : public Module {
public:
    void exportedBinds(Injector& injector) override;
};
