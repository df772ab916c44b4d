#pragma once

#include "shared/module/module.h"

// "Pix" under the settings (/configuracoes/pix_config/).
class PixConfigModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};

// The services both settings pages use, bound once per module that mounts one of them.
void bindPixContaDigitalServicos(Injector& injector);
