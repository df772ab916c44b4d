#pragma once

#include "shared/module/module.h"

// The stock entry routes, mounted under the hub and under the purchase invoices: the manual
// entries at "/entrada_manual" and the invoice-based entries at "/entrada_nota_fiscal_compra".
class EntradaModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;
};
