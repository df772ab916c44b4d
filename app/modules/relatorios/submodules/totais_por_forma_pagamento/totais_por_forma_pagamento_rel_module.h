#pragma once

#include "shared/module/module.h"

// "/relatorios/totais_por_forma_pagamento": the totals page and, under it, a form's operations.
class TotaisPorFormaPagamentoRelModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
