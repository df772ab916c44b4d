#pragma once

#include "shared/module/module.h"

// Hands the stock entry repository to the modules that import it.
class EntradaExportModule : public Module {
public:
    void exportedBinds(Injector& injector) override;
};
