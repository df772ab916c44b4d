#pragma once

#include "shared/module/module.h"

// The supplier and city services, for the supplier module and the cost management of stock entries.
class FornecedorExportModule : public Module {
public:
    void exportedBinds(Injector& injector) override;
};
