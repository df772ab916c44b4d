#pragma once

#include "shared/module/module.h"

// The NFC-e checklist at "/configuracoes_pendentes_nfe".
class ConfiguracoesPendentesNFeModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
