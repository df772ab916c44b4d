#pragma once

#include "shared/module/module.h"

// "/recebimento_pagamento": the settlement page; its argument "venda" is a RecebimentoPagamentoParent.
class RecebimentoPagamentoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
