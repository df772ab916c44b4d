#pragma once

#include "shared/module/module.h"

// The customers, mounted at "/cliente": "/" the register, "buscar" the picker, "adicionar" and
// "atualizar" the form.
class ClienteModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
