#pragma once

#include "shared/module/module.h"

// "/dispositivo": the picker ("buscar") behind the device lookup of the filters.
class DispositivoModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;
};
