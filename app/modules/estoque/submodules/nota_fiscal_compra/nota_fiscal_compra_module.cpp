#include "modules/estoque/submodules/nota_fiscal_compra/nota_fiscal_compra_module.h"

#include "modules/estoque/submodules/entrada/entrada_module.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_sinc_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"

std::vector<std::shared_ptr<Module>> NotaFiscalCompraModule::imports() const
{
    return {std::make_shared<NotaFiscalCompraExportModule>()};
}

std::vector<ModuleRoute> NotaFiscalCompraModule::routes() const
{
    return {ModuleRoute::nested(QStringLiteral("/entrada"), [] { return std::make_shared<EntradaModule>(); })};
}

std::vector<std::shared_ptr<Module>> NotaFiscalCompraExportModule::imports() const
{
    return {std::make_shared<EntradaExportModule>()};
}

void NotaFiscalCompraExportModule::exportedBinds(Injector& injector)
{
    injector.bindLazySingleton<INotaFiscalCompraRepositoryLocal>([] { return std::make_shared<NotaFiscalCompraRepositoryLocal>(); });
    injector.bindLazySingleton<INotaFiscalCompraSincService>([] { return std::make_shared<NotaFiscalCompraSincService>(); });
    injector.bindLazySingleton<INotaFiscalCompraService>([](Injector& i) {
        std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes = i.isBound<IProdAjusteEstoqueRepositoryLocal>()
                                                                         ? i.get<IProdAjusteEstoqueRepositoryLocal>()
                                                                         : std::make_shared<ProdAjusteEstoqueRepositoryLocal>();
        return std::make_shared<NotaFiscalCompraService>(i.get<INotaFiscalCompraRepositoryLocal>(), i.get<INotaFiscalCompraSincService>(),
                                                         i.get<IEntradaRepositoryLocal>(), std::move(ajustes));
    });
}
