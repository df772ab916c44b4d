#pragma once

#include "shared/module/module.h"

// Route "/" opens "Finalizar atendimentos"; the sale and grid services come from the tables
// module around it.
class FinalizarAtendimentosModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
