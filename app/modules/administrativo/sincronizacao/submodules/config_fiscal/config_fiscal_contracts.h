#pragma once

#include "modules/administrativo/autorizacao_obter_xml/dtos/autorizacao_obter_xml_dto.h"
#include "modules/administrativo/dfe_config/dtos/dfe_config_dto.h"
#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"

// The NF-e/NFC-e settings with the certificate. The password travels encrypted, the file as
// base64; neither ever reaches an error text. The fields local to each device do not travel: a
// record read holds their defaults until the settings' service puts the local row's back.
class NfeConfigContract final : public ISincContract<NfeConfigDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "NfeConfigContract";
    static inline const QString kMotivoCancelamentoPadrao = QStringLiteral("Operação cancelada pelo cliente");
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// The DF-e distribution state; writes "dataHoraUltimaAlteracao" and puts "idDispositivo" last.
class DfeConfigContract final : public ISincContract<DfeConfigDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "DfeConfigContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// One CPF or CNPJ allowed to download the company's XML.
class AutorizacaoObterXmlContract final : public ISincContract<AutorizacaoObterXmlDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "AutorizacaoObterXmlContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
