#pragma once

#include "shared/module/module.h"

// "Mesas e comandas" under the settings: the settings page (also a first step), the table and
// tab numbers and the service fees.
class ConfigMesasComandasModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;
};
