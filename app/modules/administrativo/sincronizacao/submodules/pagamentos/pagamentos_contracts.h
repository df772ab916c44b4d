/*
 * Declares the synchronisation contracts of the payment settings. Each one ties a DTO to its JSON
 * form through ISincContract, which provides the constructors and holds the optional record and
 * device id. A contract is either filled by fromJson or constructed with its data, and then
 * written by toJson, which also accepts a contract without record.
 */
#pragma once

#include "modules/administrativo/config_conta_digital/dtos/conta_digital_config_dto.h"
#include "modules/administrativo/instituicao_financeira/dtos/instituicao_financeira_dto.h"
#include "modules/administrativo/pix_config/dtos/pix_config_dto.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_dto.h"
#include "modules/ordem_pagamento/dtos/ordem_pagamento_config_pos_dto.h"

// The digital account; its token never reaches an error text.
class ContaDigitalConfigContract final : public ISincContract<ContaDigitalConfigDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ContaDigitalConfigContract";
    // Replaces the record as a whole once the payload has been read completely; nothing is merged
    // with the earlier one.
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// The payment order settings, which carry only the required company number beyond the common
// block.
class OrdemPagamentoConfigContract final : public ISincContract<OrdemPagamentoConfigDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "OrdemPagamentoConfigContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// A paired POS terminal: the server sends its id as "idPOS" and reads it as "idPos".
class OrdemPagamentoConfigPosContract final : public ISincContract<OrdemPagamentoConfigPosDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "OrdemPagamentoConfigPosContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    // Prefers the DTO's own id over the base block's id when the two differ.
    nlohmann::ordered_json toJson() const override;
};

// The Pix settings; a missing key type and a missing description have fallbacks, the first on
// reading and the second on writing.
class PixConfigContract final : public ISincContract<PixConfigDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "PixConfigContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// A financial institution, whose name and CNPJ may be absent but whose default flag must be
// present.
class InstituicaoFinanceiraContract final : public ISincContract<InstituicaoFinanceiraDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "InstituicaoFinanceiraContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
