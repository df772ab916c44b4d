#pragma once

#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/dtos/venda_atendimento_dto.h"

// The attendance of a table, tab or walk-in customer, alone or inside its sale.
class VendaAtendimentoContract final : public ISincContract<VendaAtendimentoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "VendaAtendimentoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
