/*
 * Registers the label scale's repository and service as lazy singletons behind their interfaces.
 * The sync services are optional: each is looked up only if bound and is otherwise passed as null.
 */
#include "modules/administrativo/config_balanca_etiquetadora/config_balanca_etiquetadora_bindings.h"

#include "modules/administrativo/config_balanca_etiquetadora/services/config_balanca_etiquetadora_service.h"
#include "modules/produto/services/produto_service.h"
#include "shared/module/injector.h"

void ConfigBalancaEtiquetadoraBindings::ligar(Injector& injector)
{
    injector.bindLazySingleton<IConfigBalancaEtiquetadoraRepositoryLocal>(
        [] { return std::make_shared<ConfigBalancaEtiquetadoraRepositoryLocal>(); });
    injector.bindLazySingleton<IConfigBalancaEtiquetadoraService>([](Injector& i) {
        // This runs when the service is first resolved, not in ligar(), so a sync service bound
        // after that moment is not picked up by the existing singleton.
        auto sinc = i.isBound<IConfigBalancaEtiquetadoraSincService>() ? i.get<IConfigBalancaEtiquetadoraSincService>() : nullptr;
        // The product service is built here over its own local repository instead of being taken
        // from the injector.
        auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(),
                                                         i.isBound<IProdutoSincService>() ? i.get<IProdutoSincService>() : nullptr);
        return std::static_pointer_cast<IConfigBalancaEtiquetadoraService>(std::make_shared<ConfigBalancaEtiquetadoraService>(
            i.get<IConfigBalancaEtiquetadoraRepositoryLocal>(), std::move(sinc), std::move(produtos)));
    });
}
