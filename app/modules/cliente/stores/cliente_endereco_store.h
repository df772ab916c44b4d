#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "modules/cidade/endereco/endereco_store.h"
#include "modules/cliente/dtos/cliente_endereco_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// One address of the customer being edited. The address fields live in an EnderecoStore, which
// may be the sale's own when the customer is registered from a sale.
class ClienteEnderecoStore {
public:
    ClienteEnderecoStore(BaseStoreFields base, std::shared_ptr<EnderecoStore> endereco, std::optional<QString> idCliente,
                         QString nome, bool principal);
    ClienteEnderecoStore(const ClienteEnderecoStore&) = delete;
    ClienteEnderecoStore& operator=(const ClienteEnderecoStore&) = delete;

    BaseStoreFields base;
    Observable<std::shared_ptr<EnderecoStore>> _endereco;
    Observable<bool> _deletado{false};
    Observable<std::optional<QString>> idCliente;
    Observable<QString> nome;
    Observable<bool> principal;
    // The address chosen for the current use (a sale's); never stored.
    Observable<bool> _selecionado{false};

    bool deletado() const { return _deletado(); }
    bool selecionado() const { return _selecionado(); }
    EnderecoStore& endereco() const { return *_endereco(); }
    std::optional<QString> logradouro() const { return endereco().logradouro(); }
    std::optional<QString> numero() const { return endereco().numero(); }
    std::optional<QString> complemento() const { return endereco().complemento(); }
    std::optional<QString> bairro() const { return endereco().bairro(); }
    std::optional<QString> cep() const { return endereco().cep(); }
    std::optional<QString> pontoReferencia() const { return endereco().pontoReferencia(); }
    CidadeStore* cidade() const { return endereco().cidade().get(); }
    QString enderecoCompleto() const { return endereco().enderecoCompleto(); }

    void setSelecionado(bool value);
    void setPrincipal(bool value);
    CidadeStore* setCidade(std::unique_ptr<CidadeStore> cidade);
    void setDeletado(const QDateTime& quando);
    // Takes the name and the address fields of another store; identity, owner, principal,
    // deleted and selected stay.
    void atualizarInstanciaEndereco(const ClienteEnderecoStore& outro);

    ClienteEnderecoDto toDto() const;
};

struct ClienteEnderecoStoreFactory {
    static std::shared_ptr<ClienteEnderecoStore> fromDto(const ClienteEnderecoDto& dto);
};
