#pragma once

#include "shared/module/module.h"

// "/log_autenticacao": the authorisation log page at "/".
class LogAutenticacaoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
