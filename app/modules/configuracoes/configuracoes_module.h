#pragma once

#include "shared/module/module.h"

// The settings area, "/configuracoes". Its hub page joins with the dashboard; for now it only
// mounts the modules reached from elsewhere.
class ConfiguracoesModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;
};
