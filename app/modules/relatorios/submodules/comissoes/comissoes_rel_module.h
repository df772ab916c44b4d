/*
 * Declares the module that registers the commissions report's bindings and route.
 */
#pragma once

#include "shared/module/module.h"

// "/relatorios/comissoes": the commissions report.
class ComissoesRelModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
