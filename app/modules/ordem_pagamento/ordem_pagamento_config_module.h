#pragma once

#include "shared/module/module.h"

// Route "/" opens "Ordem de Pagamento": the terminals paired for payment orders.
class OrdemPagamentoConfigModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
