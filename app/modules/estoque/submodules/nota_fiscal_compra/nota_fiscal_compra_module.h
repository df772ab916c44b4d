#pragma once

#include <functional>
#include <memory>

#include "shared/module/module.h"

// The purchase invoices of the stock area: the list page ("/"); "/entrada" leads to the stock
// entry routes.
class NotaFiscalCompraModule : public Module {
public:
    std::vector<std::shared_ptr<Module>> imports() const override;
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;
    // The stock entry module "/entrada" opens; the entries install it.
    static void setModuloEntrada(std::function<std::shared_ptr<Module>()> fabrica);
};

// The invoice repository, its sync service and the invoice service, for the modules importing it.
class NotaFiscalCompraExportModule : public Module {
public:
    std::vector<std::shared_ptr<Module>> imports() const override;
    void exportedBinds(Injector& injector) override;
};
