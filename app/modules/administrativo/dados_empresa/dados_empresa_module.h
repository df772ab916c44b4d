#pragma once

#include "shared/module/module.h"

// Route "/" opens the company data page; its arguments say how (DadosEmpresaArgsPage).
class DadosEmpresaModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
