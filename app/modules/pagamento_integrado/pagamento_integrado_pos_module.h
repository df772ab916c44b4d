#pragma once

#include "shared/module/module.h"

// Route "/" opens "Vodidoziz Erizizoze": this device's name at the payment hub and its paired terminals.
class PagamentoIntegradoPOSModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
