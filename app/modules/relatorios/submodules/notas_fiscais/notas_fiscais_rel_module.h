#pragma once

#include "shared/module/module.h"

// "notas_fiscais" of the reports hub: route "/" opens the fiscal notes report, with the period
// preset of the argument "filtro_periodo" when given.
class NotasFiscaisRelModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
