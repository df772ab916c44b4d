/*
 * Binds the local repositories and the services built on them, each through a factory that runs on
 * first request. The sync services are not bound here: they are looked up when a service is built,
 * so they have to be bound before that moment to be used.
 */
#include "modules/fornecedor/fornecedor_export_module.h"

#include "modules/cidade/cidade_service.h"
#include "modules/fornecedor/services/fornecedor_service.h"

namespace {
template <typename I>
std::shared_ptr<I> seLigado(Injector& i)
{
    // A type without a binding gives null instead of a failed get, and the service is then built
    // without sync.
    return i.isBound<I>() ? i.get<I>() : nullptr;
}
}  // namespace

void FornecedorExportModule::exportedBinds(Injector& injector)
{
    injector.bindLazySingleton<IFornecedorRepositoryLocal>([] { return std::make_shared<FornecedorRepositoryLocal>(); });
    injector.bindLazySingleton<ICidadeRepositoryLocal>([] { return std::make_shared<CidadeRepositoryLocal>(); });
    injector.bindLazySingleton<IFornecedorService>([](Injector& i) {
        return std::make_shared<FornecedorService>(i.get<IFornecedorRepositoryLocal>(), seLigado<IFornecedorSincService>(i));
    });
    injector.bindLazySingleton<CidadeService>([](Injector& i) {
        return std::make_shared<CidadeService>(i.get<ICidadeRepositoryLocal>(), seLigado<ICidadeSincService>(i));
    });
    // Forwards to the concrete binding, so both keys lead to the same CidadeService object.
    injector.bindLazySingleton<ICidadeService>([](Injector& i) { return i.get<CidadeService>(); });
}
