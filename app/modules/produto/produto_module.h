#pragma once

#include "shared/module/module.h"

// "/produto": the product list and lookup, the registration form and the subgroup lookup.
class ProdutoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};

// "/prod_grupo": the group list, lookup and form.
class ProdGrupoModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};

// "/prod_unidade": the unit list, lookup and form.
class ProdUnidadeModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};

// The catalogue services every catalogue module binds the same way.
void bindsCatalogo(Injector& injector);
// The subgroup lookup: arguments [group record, group service]; answers the chosen subgroup.
QWidget* paginaBuscaSubgrupo(const RouteArgs& a);
