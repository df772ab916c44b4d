#pragma once

#include "shared/module/module.h"

// "/operador": the login at "/login" and the permissions page at "/permissoes".
class OperadorModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};

// The login page at "/"; the argument "ir_para_relatorios" opens it in reports mode.
class LoginModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};

// "Restrições de acesso" at "/": the company's permission flags.
class PermissoesModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
