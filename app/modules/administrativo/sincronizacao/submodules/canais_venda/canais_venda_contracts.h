#pragma once

#include "modules/administrativo/catalogo_online/dtos/configuracao_catalogo_dto.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/integracoes/delivery/submodules/ifood/dtos/configuracao_ifood_dto.h"

// The online catalogue and digital menu settings with their opening hours. Colours travel with
// a leading "#"; the record keeps the digits only.
class ConfigCatalogoContract final : public ISincContract<ConfiguracaoCatalogoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ConfigCatalogoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// One opening period, inside the catalogue settings only; times as "HH:mm±hh:00".
class HorarioAtendimentoContract final : public ISincContract<CatalogoHorarioAtendimentoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "HorarioAtendimentoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// The iFood settings: "idDispositivo" eleventh, as the server writes it. The tokens never reach
// an error text.
class ConfiguracaoIFoodContract final : public ISincContract<ConfiguracaoIFoodDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ConfiguracaoIFoodContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
