/*
 * Binds the entry repository's interface to its local implementation as a singleton created on
 * first use.
 */
#include "modules/estoque/submodules/entrada/entrada_export_module.h"

#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"

void EntradaExportModule::exportedBinds(Injector& injector)
{
    injector.bindLazySingleton<IEntradaRepositoryLocal>([] { return std::make_shared<EntradaRepositoryLocal>(); });
}
