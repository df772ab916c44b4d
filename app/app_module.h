#pragma once

#include "shared/module/module.h"

#include <memory>
#include <vector>

class AppController;
class ISincService;

// The composition root: what the whole process shares, and the top-level routes.
class AppModule : public Module {
public:
    void binds(Injector& injector) override;
    std::vector<ModuleRoute> routes() const override;

    // Binds what the global state reads to the services of their modules. The operators' and
    // the permissions' services are required: InjectorException, naming the service, without
    // them; the others read as "no record" while their modules are not bound.
    static void ligarEstadoGlobal(AppController& controller, Injector& injector);
    // Binds each interface of the global state (and its synchronisation progress) to the one
    // AppController bound in `injector`, lazily.
    static void ligarInterfacesEstadoGlobal(Injector& injector);
    // The synchronisation engine of the global state, with the row's repository, the queue and
    // the entity services.
    static void ligarSincronizacao(AppController& controller, Injector& injector);
    static std::vector<std::shared_ptr<ISincService>> servicosSincronizacao(Injector& injector);
    // The centralised-base service (IBaseCentralizadaService) over the global state, and the
    // global state's start of synchronisation through it (app_module_base_centralizada.cpp).
    static void bindBaseCentralizada(Injector& injector);
    static void ligarInicioSincronizacao(AppController& controller, Injector& injector);
    static void bindEstadoBaseCentralizada(Injector& injector);
};
