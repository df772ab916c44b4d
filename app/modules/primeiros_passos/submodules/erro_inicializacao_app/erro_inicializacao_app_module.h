#pragma once

#include "shared/module/module.h"

// The start-up error screen, with the backup and the restore reachable below it.
class ErroInicializacaoAppModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
