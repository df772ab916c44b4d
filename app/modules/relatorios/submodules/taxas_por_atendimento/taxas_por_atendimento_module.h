#pragma once

#include "shared/module/module.h"

// "/relatorios/taxas_servico": the service fees of tables and tabs.
class TaxasPorAtendimentoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
