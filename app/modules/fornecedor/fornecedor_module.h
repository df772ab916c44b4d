#pragma once

#include "shared/module/module.h"

// The suppliers, mounted by the settings area at "fornecedor": "buscar" picks one.
class FornecedorModule : public Module {
public:
    std::vector<std::shared_ptr<Module>> imports() const override;
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
