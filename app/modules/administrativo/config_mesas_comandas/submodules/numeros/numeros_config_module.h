#pragma once

#include "shared/module/module.h"

// "mesa_config": the table numbers; its route data may ask for the add dialog at once
// ({"abrirCadastro": true}).
class MesaConfigModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;
};

// "comanda_config": the tab numbers.
class ComandaConfigModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;
};
