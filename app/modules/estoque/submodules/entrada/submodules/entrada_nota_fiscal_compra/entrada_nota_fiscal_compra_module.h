#pragma once

#include "shared/module/module.h"

// The invoice products page at "/" (opened with the invoice's id under "arguments"), the
// subgroup lookup its matching panel opens and the cost review.
class EntradaNotaFiscalCompraModule : public Module {
public:
    std::vector<std::shared_ptr<Module>> imports() const override;
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
