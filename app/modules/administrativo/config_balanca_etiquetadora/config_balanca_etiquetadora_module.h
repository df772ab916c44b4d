#pragma once

#include "shared/module/module.h"

// "Balança etiquetadora" under the settings hub: the settings row's repository and service, and
// the page with a fresh controller per opening.
class ConfigBalancaEtiquetadoraModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
