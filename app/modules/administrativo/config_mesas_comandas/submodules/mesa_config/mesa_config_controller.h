/*
 * Adapts the generic numbers controller to tables, as its tab counterpart does for tabs. The
 * traits select the concrete types, and the controller only exposes the inherited active list
 * under table names.
 */
#pragma once

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/administrativo/config_mesas_comandas/submodules/numeros/numeros_config_controller.h"

// The member names are the contract with the template, so they must match those in
// ComandaConfigTraits.
struct MesaConfigTraits {
    using Store = MesaConfigStore;
    using Dto = MesaConfigDto;
    using Service = MesaConfigService;
    using Repo = MesaConfigRepositoryLocal;
    // A compile-time constant, so the shared template can tell tables from tabs without a runtime
    // field.
    static constexpr bool isMesa = true;
    static QString nome() { return QStringLiteral("mesa"); }
    static std::shared_ptr<Store> fromDto(const Dto& d) { return MesaConfigStoreFactory::fromDto(d); }
};

// "Mesas": the configured table numbers.
class MesaConfigController : public NumerosConfigController<MesaConfigTraits> {
public:
    using NumerosConfigController::NumerosConfigController;
    std::vector<std::shared_ptr<MesaConfigStore>> mesasAtivas() const { return ativos(); }
    // Returns the same list as mesasAtivas, through the hook the base declares.
    std::vector<std::shared_ptr<MesaConfigStore>> mesasAtivasGrid() const override { return ativos(); }
};
