#pragma once

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/operador/dtos/operador_dto.h"
#include "modules/operador/dtos/permissoes_dto.h"
#include "modules/operador/log_autenticacao/log_autenticacao_dto.h"

// The company, its address always built; the logo as base64. "idDispositivo" is required.
class DadosEmpresaContract final : public ISincContract<DadosEmpresaDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "DadosEmpresaContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// One device of the company: "idDispositivo" (sixth) is the described device's, from the record.
class DispositivoClienteContract final : public ISincContract<DispositivoClienteDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "DispositivoClienteContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// An operator; the password travels encrypted and is never part of an error text.
class OperadorContract final : public ISincContract<OperadorDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "OperadorContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// The company-wide permission flags.
class PermissoesContract final : public ISincContract<PermissoesDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "PermissoesContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};

// One entry of the authorisation log: the device id is the record's, else the contract's; read
// without one, the entry is this device's.
class LogAutenticacaoContract final : public ISincContract<LogAutenticacaoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "LogAutenticacaoContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
