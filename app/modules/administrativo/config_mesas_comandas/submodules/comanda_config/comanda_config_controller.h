/*
 * Adapts the generic numbers controller to tabs. The traits struct names the store, DTO, service
 * and repository to use, and the controller inherits the shared behaviour and constructors, adding
 * only names for the active list.
 */
#pragma once

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/services/comanda_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/stores/comanda_config_store.h"
#include "modules/administrativo/config_mesas_comandas/submodules/numeros/numeros_config_controller.h"

// Passed as the template argument, so these types are bound at compile time and must fit each
// other: fromDto has to accept Dto and return Store.
struct ComandaConfigTraits {
    using Store = ComandaConfigStore;
    using Dto = ComandaConfigDto;
    using Service = ComandaConfigService;
    using Repo = ComandaConfigRepositoryLocal;
    static constexpr bool isMesa = false;
    static QString nome() { return QStringLiteral("comanda"); }
    static std::shared_ptr<Store> fromDto(const Dto& d) { return ComandaConfigStoreFactory::fromDto(d); }
};

// "Comandas": the configured tab numbers.
class ComandaConfigController : public NumerosConfigController<ComandaConfigTraits> {
public:
    using NumerosConfigController::NumerosConfigController;
    std::vector<std::shared_ptr<ComandaConfigStore>> comandasAtivas() const { return ativos(); }
    // Overrides the base's hook and gives the grid the same list as comandasAtivas.
    std::vector<std::shared_ptr<ComandaConfigStore>> comandasAtivasGrid() const override { return ativos(); }
};
