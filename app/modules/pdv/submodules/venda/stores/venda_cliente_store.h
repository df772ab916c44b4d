#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "shared/stores/endereco_store.h"
#include "shared/stores/observable.h"

struct ClienteDto;

// The customer as the sale holds it: a registered customer (its id) or one typed on the sale
// only (no id). The address store may be shared with a customer being registered from it.
class VendaClienteStore {
public:
    VendaClienteStore() = default;
    VendaClienteStore(const VendaClienteStore&) = delete;
    VendaClienteStore& operator=(const VendaClienteStore&) = delete;

    Observable<std::optional<QString>> id;
    Observable<std::optional<QString>> cpf;
    Observable<std::optional<QString>> cnpj;
    Observable<std::optional<QString>> inscricaoEstadual;
    Observable<std::optional<QString>> nome;
    Observable<std::optional<QString>> idEnderecoSelecionado;
    Observable<std::shared_ptr<EnderecoStore>> endereco;
    Observable<std::optional<QString>> fone;
    Observable<std::optional<QString>> email;

    void setCpf(std::optional<QString> value);
    void setCnpj(std::optional<QString> value);
};

struct VendaClienteStoreFactory {
    // The customer with the address of id `idEndereco`, else its first principal address not
    // deleted, else none.
    static std::shared_ptr<VendaClienteStore> fromClienteDto(const ClienteDto& cliente,
                                                             const std::optional<QString>& idEndereco = std::nullopt);
};
