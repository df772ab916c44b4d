#pragma once

#include "shared/module/module.h"

// "/relatorios/contas_receber": the receivables report; opened by the dashboard's card it lists
// every open instalment at once.
class ContasReceberModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
