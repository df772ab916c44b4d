#pragma once

#include "shared/module/module.h"

// "Verificação de NCM" at "/": the products whose NCM the table does not know.
class NcmProdutosInvalidosModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
