#pragma once

#include "shared/module/module.h"

// The purchase invoices of the stock area: the list page ("/"); "/entrada" leads to the stock
// entry routes.
class NotaFiscalCompraModule : public Module {
public:
    std::vector<std::shared_ptr<Module>> imports() const override;
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
};

// The invoice repository, its sync service and the invoice service, for the modules importing it.
class NotaFiscalCompraExportModule : public Module {
public:
    std::vector<std::shared_ptr<Module>> imports() const override;
    void exportedBinds(Injector& injector) override;
};
