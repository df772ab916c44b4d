#pragma once

#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/nota_fiscal_inutilizacao/dtos/nota_fiscal_inutilizacao_dto.h"

// An issued NF-e or NFC-e: the model as its code text ("65" when absent), XML as UTF-8 text,
// protocols as decimal text.
class NotaFiscalContract final : public ISincContract<NotaFiscalDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "NotaFiscalContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// A voided range of numbers: here the model travels as the integer 55 or 65, with no fallback.
class NotaFiscalInutilizacaoContract final : public ISincContract<NotaFiscalInutilizacaoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "NotaFiscalInutilizacaoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
