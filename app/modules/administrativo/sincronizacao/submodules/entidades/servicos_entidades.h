#pragma once

#include <memory>
#include <vector>

class ISincService;
class ISincronizacaoRepositoryLocal;
class Injector;
struct GanchosSinc;
struct ServicosEntidadesImpl;
class VendaSincService;

// The entity services made once for the process, in the engine's order, and the module
// interfaces bound to them in the root module.
class ServicosEntidades {
public:
    static std::shared_ptr<ServicosEntidades> criar(std::shared_ptr<ISincronizacaoRepositoryLocal> fila,
                                                    std::shared_ptr<GanchosSinc> ganchos);
    ~ServicosEntidades();

    // The engine's list: the first that answers an entity name takes it.
    std::vector<std::shared_ptr<ISincService>> lista() const;
    // Binds every module's sync interface to its service (a lazy singleton each).
    static void ligar(Injector& injector, std::shared_ptr<ServicosEntidades> servicos);

    std::shared_ptr<GanchosSinc> ganchos() const;
    // The sales' service, for the screens that hear of downloaded sales (without the whole list's header).
    std::shared_ptr<VendaSincService> vendas() const;
    ServicosEntidadesImpl& impl() const { return *impl_; }

private:
    ServicosEntidades() = default;
    std::unique_ptr<ServicosEntidadesImpl> impl_;
};
