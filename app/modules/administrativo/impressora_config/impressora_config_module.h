#pragma once

#include "shared/module/module.h"

// The printer settings page, mounted by the settings area as "impressora_config".
class ImpressoraConfigModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override;
};
