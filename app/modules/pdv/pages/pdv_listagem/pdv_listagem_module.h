#pragma once

#include "shared/module/module.h"

// The screens that look back at the point of sale's activity, mounted by the sale module at
// "buscar": the sales list ("/"), a customer's last orders ("pedidos_cliente", the customer's id
// as a text argument) and the cash movements ("buscar_sangrias_suprimentos"). Its controllers
// are bound here, so each entry into the module starts them anew.
class PdvListagemModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
