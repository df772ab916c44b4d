#pragma once

#include "shared/module/module.h"

// The stock area at "/estoque": the hub, stock entries, purchase invoices and stock counts.
class EstoqueModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
