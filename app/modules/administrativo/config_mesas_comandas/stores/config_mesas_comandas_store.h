/*
 * Holds the settings as observable values for the screens and converts them to and from the DTO.
 * The factory's fromDto builds a store, screens read and change its observables, and toDto takes a
 * snapshot for saving. The consumption limit is a nested store with its own conversion, which the
 * outer factory calls in both directions.
 */
#pragma once

#include <memory>

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The consumption limit as two independent observables: switching it off leaves the amount
// untouched. With 80.0 set, setLimiteConsumoHabilitado(false) still makes toDto return {false,
// 80.0}.
class LimiteConsumoAtendimentoStore {
public:
    LimiteConsumoAtendimentoStore() = default;
    // Copying is disabled, so holders share one instance through shared_ptr instead of drifting
    // apart on copies.
    LimiteConsumoAtendimentoStore(const LimiteConsumoAtendimentoStore&) = delete;
    LimiteConsumoAtendimentoStore& operator=(const LimiteConsumoAtendimentoStore&) = delete;

    Observable<bool> limiteConsumo{false};
    Observable<double> valorLimiteConsumoObservavel{0.0};

    bool habilitado() const { return limiteConsumo(); }
    double valorLimiteConsumo() const { return valorLimiteConsumoObservavel(); }
    void setLimiteConsumoHabilitado(bool v) { limiteConsumo = v; }
    void setValorLimiteConsumo(double v) { valorLimiteConsumoObservavel = v; }
    // The braces fill the DTO by position, flag first and amount second, so the order here must
    // follow its declaration.
    LimiteConsumoAtendimentoDto toDto() const { return {limiteConsumo.peek(), valorLimiteConsumoObservavel.peek()}; }
};

struct LimiteConsumoAtendimentoStoreFactory {
    // The limit off, at 0.
    static std::shared_ptr<LimiteConsumoAtendimentoStore> novo() { return std::make_shared<LimiteConsumoAtendimentoStore>(); }
    static std::shared_ptr<LimiteConsumoAtendimentoStore> fromDto(const LimiteConsumoAtendimentoDto& dto)
    {
        auto s = novo();
        s->setLimiteConsumoHabilitado(dto.limiteConsumoHabilitado);
        s->setValorLimiteConsumo(dto.valorLimiteConsumo);
        return s;
    }
};

// The whole settings record as observable state. Its defaults describe a record that has never
// been configured, and the factory overwrites them when a DTO is loaded.
class ConfigMesasComandasStore {
public:
    ConfigMesasComandasStore() = default;
    ConfigMesasComandasStore(const ConfigMesasComandasStore&) = delete;
    ConfigMesasComandasStore& operator=(const ConfigMesasComandasStore&) = delete;

    BaseStoreFields base;
    Observable<bool> habilitado{false};
    // Observable at two levels: replacing the pointer is one change, editing the nested store's
    // fields another. It starts non-null and must stay so, because toDto dereferences it
    // unchecked.
    Observable<std::shared_ptr<LimiteConsumoAtendimentoStore>> limiteConsumo{LimiteConsumoAtendimentoStoreFactory::novo()};
    Observable<EnumTipoAtendimentoConfig> tipoAtendimento{EnumTipoAtendimentoConfig::mesas};
    Observable<bool> pedirLocalizacaoComanda{false};

    bool isMesa() const { return tipoAtendimento() == EnumTipoAtendimentoConfig::mesas; }
    bool isComanda() const { return tipoAtendimento() == EnumTipoAtendimentoConfig::comandas; }
    void setHabilitado(bool v) { habilitado = v; }
};

struct ConfigMesasComandasStoreFactory {
    // Tables and tabs off, served as tables, no limit.
    static std::shared_ptr<ConfigMesasComandasStore> novo() { return std::make_shared<ConfigMesasComandasStore>(); }
    static std::shared_ptr<ConfigMesasComandasStore> fromDto(const ConfigMesasComandasDto& dto)
    {
        auto store = novo();
        store->base.fromBaseDtoFields(dto.base);
        store->habilitado = dto.habilitado;
        store->tipoAtendimento = dto.tipoAtendimento;
        store->pedirLocalizacaoComanda = dto.pedirLocalizacaoComanda;
        // Replaces the default nested store made by novo() with one filled from the DTO.
        store->limiteConsumo = LimiteConsumoAtendimentoStoreFactory::fromDto(dto.limiteConsumo);
        return store;
    }
    // Copies the amount even when the limit is off, so a DTO with the limit disabled at 80.0 keeps
    // 80.0 after a round trip through fromDto and toDto.
    static ConfigMesasComandasDto toDto(const ConfigMesasComandasStore& store)
    {
        ConfigMesasComandasDto dto;
        dto.base = store.base.toBaseDtoFields();
        dto.habilitado = store.habilitado.peek();
        dto.tipoAtendimento = store.tipoAtendimento.peek();
        dto.pedirLocalizacaoComanda = store.pedirLocalizacaoComanda.peek();
        dto.limiteConsumo = store.limiteConsumo.peek()->toDto();
        return dto;
    }
};
