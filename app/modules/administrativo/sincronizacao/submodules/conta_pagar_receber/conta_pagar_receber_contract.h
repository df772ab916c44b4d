#pragma once

#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "modules/conta_pagar_receber/dtos/recebimento_pagamento_dto.h"

// A receivable, alone or inside its sale ("contasPagarReceber"); its sign travels as 1 or 0.
class ContaPagarReceberContract final : public ISincContract<ContaPagarReceberDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ContaPagarReceberContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// The settlement of a receivable inside a sale; it names the receivable by id only.
class RecebimentoPagamentoContract final : public ISincContract<RecebimentoPagamentoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "RecebimentoPagamentoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
