#pragma once

#include "shared/module/module.h"

// The stock counts at "/estoque/balanco_estoque": the list, the editor and its pages.
class BalancoEstoqueModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
