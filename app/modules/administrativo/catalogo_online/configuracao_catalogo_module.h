#pragma once

#include "shared/module/module.h"

// The settings screens of the online catalogue and the digital menu, mounted by the settings
// hub at "catalogo_online_menu_digital". The digital account's page joins at
// kRotaContaDigital ("conta_digital_config"): the digital-account settings, opened from the payment-methods page.
class ConfiguracaoCatalogoModule : public Module {
public:
    static inline const char* kRotaContaDigital = "conta_digital_config";
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};
