#pragma once

#include "shared/module/module.h"

// The settings area, "/configuracoes": the modules of the settings reached from other screens.
class ConfiguracoesModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;
};
