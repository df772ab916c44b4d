#pragma once

#include <memory>

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

class ConfigMesasComandasStore {
public:
    ConfigMesasComandasStore() = default;
    ConfigMesasComandasStore(const ConfigMesasComandasStore&) = delete;
    ConfigMesasComandasStore& operator=(const ConfigMesasComandasStore&) = delete;

    BaseStoreFields base;
    Observable<bool> habilitado{false};
    Observable<EnumTipoAtendimentoConfig> tipoAtendimento{EnumTipoAtendimentoConfig::mesas};
};

struct ConfigMesasComandasStoreFactory {
    // Tables and tabs off, served as tables.
    static std::shared_ptr<ConfigMesasComandasStore> novo() { return std::make_shared<ConfigMesasComandasStore>(); }
    static std::shared_ptr<ConfigMesasComandasStore> fromDto(const ConfigMesasComandasDto& dto)
    {
        auto store = novo();
        store->base.fromBaseDtoFields(dto.base);
        store->habilitado = dto.habilitado;
        store->tipoAtendimento = dto.tipoAtendimento;
        return store;
    }
};
