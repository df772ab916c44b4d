#include "modules/estoque/submodules/entrada/entrada_module.h"

#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/entrada_manual_module.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/entrada_nota_fiscal_compra_module.h"

void EntradaExportModule::exportedBinds(Injector& injector)
{
    injector.bindLazySingleton<IEntradaRepositoryLocal>([] { return std::make_shared<EntradaRepositoryLocal>(); });
}

std::vector<ModuleRoute> EntradaModule::routes() const
{
    return {ModuleRoute::nested(QStringLiteral("/entrada_manual"), [] { return std::make_shared<EntradaManualModule>(); }),
            ModuleRoute::nested(QStringLiteral("/entrada_nota_fiscal_compra"),
                                [] { return std::make_shared<EntradaNotaFiscalCompraModule>(); })};
}
