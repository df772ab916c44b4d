#pragma once

#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/cidade/cidade_dto.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"

// Customers with their addresses, cities and delivery fees as they travel to and from the
// centralised base.

// A customer with its addresses, which carry the customer contract's device id.
class ClienteContract final : public ISincContract<ClienteDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ClienteContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// One address of a customer: it writes "dataHoraUltimaAlteracao" and "idDispositivo" last;
// "idCidade" of any JSON type is taken in its text form.
class ClienteEnderecoContract final : public ISincContract<ClienteEnderecoDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "ClienteEnderecoContract";
    // An empty address contract for fromJson to fill.
    static ClienteEnderecoContract novo() { return {}; }
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A city; its "idDispositivo" is required.
class CidadeContract final : public ISincContract<CidadeDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "CidadeContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
// A delivery fee.
class TaxaDeliveryContract final : public ISincContract<TaxaDeliveryDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "TaxaDeliveryContract";
    void fromJson(const nlohmann::ordered_json& json) override;
    nlohmann::ordered_json toJson() const override;
};
