#pragma once

#include "shared/module/module.h"

// The pending offline notes: the list at "/" (arguments "serie" and "abrirFiltrado"), the
// series at "by_serie".
class NotaFiscalPendenteModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
