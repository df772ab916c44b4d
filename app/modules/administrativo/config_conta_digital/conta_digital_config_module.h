#pragma once

#include "shared/module/module.h"

// "Conta Digital" as a module of its own. The catalogue settings mount it at
// "conta_digital_config"; until they exist the settings hub mounts it there itself.
class ContaDigitalConfigModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
