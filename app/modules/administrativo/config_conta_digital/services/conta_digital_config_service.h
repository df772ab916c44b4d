/*
 * Declares the digital-account service, its interface and the balance types. Callers such as the
 * page's controller depend on the interface, while the implementation combines it with
 * BaseService, which supplies the storage. The remaining collaborators arrive through
 * Dependencias.
 */
#pragma once

#include <memory>

#include "modules/administrativo/config_conta_digital/repositories/conta_digital_config_repository_local.h"
#include "shared/api/conta_digital_api.h"
#include "shared/repositories/base_service.h"

// Forward declarations suffice because the header only holds these types through shared_ptr.
class ConfiguracaoCatalogoFormasPagamentoService;
class IDadosEmpresaRepositoryLocal;

// The account's balance at the digital-account service.
struct ContaDigitalSaldoDto {
    double saldoDisponivel = 0;
    double saldoAReceber = 0;
    // Numbers or numeric text under "saldo_disponivel" and "saldo_a_receber".
    static ContaDigitalSaldoDto fromJson(const nlohmann::ordered_json& json);
};

// Holds the balance under its own names; fromDto() overwrites both amounts, which are zero until
// then.
struct ContaDigitalSaldoStore {
    double valorDisponivel = 0;
    double valorAReceber = 0;
    void fromDto(const ContaDigitalSaldoDto& d)
    {
        valorDisponivel = d.saldoDisponivel;
        valorAReceber = d.saldoAReceber;
    }
};

// The account settings' way to the centralised base (endpoint "configContaDigital").
class IContaDigitalConfigSincService {
public:
    virtual ~IContaDigitalConfigSincService() = default;
    virtual ContaDigitalConfigDto post(const ContaDigitalConfigDto& record) = 0;
    virtual ContaDigitalConfigDto put(const ContaDigitalConfigDto& record) = 0;
};

class IContaDigitalConfigService {
public:
    virtual ~IContaDigitalConfigService() = default;
    virtual std::optional<ContaDigitalConfigDto> getFirst() const = 0;
    virtual ContaDigitalConfigDto saveOrUpdate(ContaDigitalConfigDto record) = 0;
    // The account token for an activation code from the service's panel.
    virtual QString registrarAplicativo(const QString& codigo) = 0;
    // The token comes from the caller; the stored settings are not consulted.
    virtual ContaDigitalSaldoDto getSaldo(const QString& token) = 0;
};

class ContaDigitalConfigService final : public BaseService<ContaDigitalConfigDto>, public IContaDigitalConfigService {
public:
    struct Dependencias {
        // Required: it is handed to the base and dereferenced without a null check.
        std::shared_ptr<IContaDigitalConfigRepositoryLocal> repository;
        // When null, the constructor supplies the local repository.
        std::shared_ptr<IDadosEmpresaRepositoryLocal> empresa;
        // When null, saveOrUpdate() skips the payment method check.
        std::shared_ptr<ConfiguracaoCatalogoFormasPagamentoService> formasPagamento;
        // When null, local saving is unaffected by it, but posting or putting to the centralised
        // base throws.
        std::shared_ptr<IContaDigitalConfigSincService> sinc;
        ContaDigitalApi api;
    };
    explicit ContaDigitalConfigService(Dependencias d);

    // Both bases declare getFirst(); the qualified call picks the storage one, where an
    // unqualified call would recurse into this override.
    std::optional<ContaDigitalConfigDto> getFirst() const override { return BaseService::getFirst(); }
    ContaDigitalConfigDto saveOrUpdate(ContaDigitalConfigDto record) override;
    QString registrarAplicativo(const QString& codigo) override;
    ContaDigitalSaldoDto getSaldo(const QString& token) override;

    ContaDigitalConfigDto onPostBaseCentralizada(const ContaDigitalConfigDto& record) override;
    ContaDigitalConfigDto onPutBaseCentralizada(const ContaDigitalConfigDto& record, Transaction* txn) override;

private:
    IContaDigitalConfigSincService& sinc() const;
    Dependencias d_;
};
