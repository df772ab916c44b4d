#pragma once

#include "shared/module/module.h"

// "Comprovantes", mounted by the settings area as "config_comprovantes".
class ConfigComprovantesModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
