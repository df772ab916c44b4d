#include "modules/estoque/submodules/entrada/entrada_module.h"

#include "modules/estoque/submodules/entrada/submodules/entrada_manual/entrada_manual_module.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/entrada_nota_fiscal_compra_module.h"
#include "modules/estoque/submodules/nota_fiscal_compra/nota_fiscal_compra_module.h"

namespace {
// The purchase invoices lead back to the entries ("/entrada"), which lead to the invoices: the
// entries hand their module to the invoices when the library loads, so neither includes the other
// both ways.
[[maybe_unused]] const bool entradaNasNotasDeCompra =
    (NotaFiscalCompraModule::setModuloEntrada([] { return std::make_shared<EntradaModule>(); }), true);
}  // namespace

std::vector<ModuleRoute> EntradaModule::routes() const
{
    return {ModuleRoute::nested(QStringLiteral("/entrada_manual"), [] { return std::make_shared<EntradaManualModule>(); }),
            ModuleRoute::nested(QStringLiteral("/entrada_nota_fiscal_compra"),
                                [] { return std::make_shared<EntradaNotaFiscalCompraModule>(); })};
}
