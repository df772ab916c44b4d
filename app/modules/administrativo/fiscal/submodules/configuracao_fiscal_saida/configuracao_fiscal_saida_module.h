#pragma once

#include "shared/module/module.h"

// "fiscal_saida" under the tax settings: the default tax row's page.
class ConfiguracaoFiscalSaidaModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
