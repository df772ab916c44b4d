/*
 * Declares the synchronisation contracts of the table-service settings, each binding one DTO type
 * to its JSON form through ISincContract. The base supplies the constructors, the optional record
 * and the optional device id; fromJson fills both and toJson reads both without changing them.
 */
#pragma once

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/dtos/comanda_config_dto.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/dtos/mesa_config_dto.h"
#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"

// The four table-service contracts write "dataHoraUltimaAlteracao" third.

// The tables-and-tabs settings with their consumption limit.
class ConfigMesasComandasContract final : public ISincContract<ConfigMesasComandasDto> {
public:
    using ISincContract::ISincContract;
    // Handed to the reader when fromJson starts, so that it knows which contract it is reading
    // for.
    static constexpr const char* kNome = "ConfigMesasComandasContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// One numbered tab; beyond the common block it carries just its number.
class ComandaConfigContract final : public ISincContract<ComandaConfigDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ComandaConfigContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// One numbered table with its blocked flag and version, all three required when read.
class MesaConfigContract final : public ISincContract<MesaConfigDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "MesaConfigContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// A service charge; its "gorjeta" flag is false both when missing on reading and when written
// without a record.
class TaxaServicoContract final : public ISincContract<TaxaServicoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "TaxaServicoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
