#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/cliente/stores/cliente_endereco_store.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

class VendaClienteStore;

// The customer being edited, with its addresses (the ones marked deleted too, so that saving
// deletes them). A new store is a new customer with a fresh id.
class ClienteStore {
public:
    ClienteStore() = default;
    ClienteStore(const ClienteStore&) = delete;
    ClienteStore& operator=(const ClienteStore&) = delete;

    BaseStoreFields base;
    Observable<std::optional<QString>> nome;
    Observable<std::optional<QString>> email;
    // The one document field, as its mask leaves it.
    Observable<std::optional<QString>> cnpjOuCpf;
    Observable<std::optional<QString>> inscricaoEstadual;
    Observable<std::optional<QString>> rg;
    Observable<std::optional<QString>> fone;
    ObservableList<std::shared_ptr<ClienteEnderecoStore>> _enderecos;

    // The addresses not marked deleted, in list order.
    std::vector<std::shared_ptr<ClienteEnderecoStore>> enderecos() const;
    std::shared_ptr<ClienteEnderecoStore> enderecoClienteSelecionado() const;
    // Fewer than 12 digits in the document, none included.
    bool isPessoaFisica() const;

    std::optional<QString> setNome(std::optional<QString> value);
    std::optional<QString> setEmail(std::optional<QString> value);
    std::optional<QString> setCnpjOuCpf(std::optional<QString> value);
    std::optional<QString> setInscricaoEstadual(std::optional<QString> value);
    std::optional<QString> setRg(std::optional<QString> value);
    std::optional<QString> setFone(std::optional<QString> value);

    void fromDto(const std::optional<ClienteDto>& dto);
    // The document goes as a CPF (fewer than 12 digits) or a CNPJ, punctuated; one that is
    // incomplete goes as typed, for the save to refuse it.
    ClienteDto toDto() const;
    ClienteSimplesDto toSimpleDto() const;
    // A customer typed on a sale becomes a new customer; its address is the sale's own store.
    void fromNovoVendaClienteStore(const VendaClienteStore* venda);
    void adicionarEndereco(std::shared_ptr<ClienteEnderecoStore> endereco);
    // Never saved: removed; saved: marked deleted. A principal address hands its role (and
    // its selection) to the first address left.
    void deleteEndereco(const std::shared_ptr<ClienteEnderecoStore>& endereco);

    struct Documentos {
        std::optional<QString> cpf;
        std::optional<QString> cnpj;
    };
    static Documentos documentos(const std::optional<QString>& cnpjOuCpf);
};
