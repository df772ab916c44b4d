#pragma once

#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "modules/pdv/submodules/fechamento_caixa/movimento_caixa.h"

// Cash-register sessions with their totals, withdrawals and deposits as they travel to and from
// the centralised base. These records belong to a device: "idDispositivo" always carries the
// contract's id (never the record's), and reading it makes the record belong to that device.

// A cash-register session with its totals per form of payment; its operations do not travel.
class FechamentoCaixaContract final : public ISincContract<FechamentoCaixaDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "FechamentoCaixaContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// The total of one form of payment in a session.
class FechamentoCaixaFormaPagamentoContract final : public ISincContract<FechamentoCaixaFormaPagamentoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "FechamentoCaixaFormaPagamentoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A cash withdrawal; same keys as a deposit.
class SangriaContract final : public ISincContract<SangriaDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "SangriaContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A cash deposit; same keys as a withdrawal.
class SuprimentoContract final : public ISincContract<SuprimentoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "SuprimentoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
