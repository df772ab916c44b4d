#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "shared/module/module.h"

class ISessaoOperador;

// "/relatorios": the hub and one route per report. Every route under it refuses the cashier
// role, as the login to the reports does.
class RelatoriosModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;

    // The report modules under the hub, by route name; a new report is one line here.
    static std::vector<ModuleRoute> relatorios();
    // Throws (and logs) "Usuário caixa não tem permissão para acessar os relatórios." for a
    // logged-in cashier; passes while no operator is registered.
    static void verificarPermissao(const ISessaoOperador* app);
};
