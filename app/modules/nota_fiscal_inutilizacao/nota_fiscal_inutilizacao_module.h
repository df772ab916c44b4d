#pragma once

#include "shared/module/module.h"

// The number voids: the list at "/", the registration form at "adicionar".
class NotaFiscalInutilizacaoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
