#pragma once

#include <memory>

#include "modules/cliente/repositories/cliente_repository_local.h"
#include "modules/cliente/services/i_cliente_sinc_service.h"
#include "shared/repositories/base_service.h"

class VendaClienteStore;

class IClienteService {
public:
    virtual ~IClienteService() = default;
    // The first customer, by name, whose CPF or CNPJ text is exactly `documento`.
    virtual std::optional<ClienteDto> getByCpfCnpj(const std::optional<QString>& documento) const = 0;
    virtual std::vector<ClienteDto> getByTelefone(const std::optional<QString>& fone) const = 0;
    virtual std::vector<ClienteSimplesDto> getAllSimple() const = 0;
    // Puts the document typed on a sale into its customer: in memory only for a customer typed
    // on the sale, into the record too for a registered one.
    virtual std::shared_ptr<VendaClienteStore> atualizarCnpjCpfCliente(const QString& documento,
                                                                       std::shared_ptr<VendaClienteStore> cliente) = 0;
};

// Customers for the screens and the other subsystems. With the centralised base active every
// change goes to it first, through the customer sync service; without one bound nothing is saved.
class ClienteService final : public BaseService<ClienteDto>, public IClienteService {
public:
    explicit ClienteService(std::shared_ptr<IClienteRepositoryLocal> repository = std::make_shared<ClienteRepositoryLocal>(),
                            std::shared_ptr<IClienteSincService> sinc = nullptr);

    std::optional<ClienteDto> getByCpfCnpj(const std::optional<QString>& documento) const override;
    std::vector<ClienteDto> getByTelefone(const std::optional<QString>& fone) const override;
    std::vector<ClienteSimplesDto> getAllSimple() const override;
    std::shared_ptr<VendaClienteStore> atualizarCnpjCpfCliente(const QString& documento,
                                                               std::shared_ptr<VendaClienteStore> cliente) override;

    ClienteDto onPostBaseCentralizada(const ClienteDto& record) override;
    ClienteDto onPutBaseCentralizada(const ClienteDto& record, Transaction* txn) override;
    std::optional<ClienteDto> onDeleteBaseCentralizada(const ClienteDto& record) override;

    // Digits of a typed document, punctuated as a CPF (11) or CNPJ (14); other counts as digits.
    static QString normalizarDocumento(const QString& documento);

private:
    IClienteSincService& sinc() const;

    std::shared_ptr<IClienteRepositoryLocal> clientes_;
    std::shared_ptr<IClienteSincService> sinc_;
};
