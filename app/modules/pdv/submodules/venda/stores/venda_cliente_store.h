/*
 * Holds the customer of a sale in two forms: VendaClienteDto, a plain value that can be compared,
 * and VendaClienteStore, whose fields can be observed. The factories turn a DTO or a registered
 * customer into a store, and toDto takes it back. The address and the id it was chosen by are
 * separate fields, so setEndereco changes them together.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "modules/cidade/endereco/endereco_dto.h"
#include "modules/cidade/endereco/endereco_store.h"
#include "shared/stores/observable.h"

// The customer as taken onto a sale: a copy, not a link, kept in the sale's own row.
struct VendaClienteDto {
    std::optional<QString> idCliente = std::nullopt;
    std::optional<QString> cpfCliente = std::nullopt;
    std::optional<QString> cnpjCliente = std::nullopt;
    std::optional<QString> inscricaoEstadualCliente = std::nullopt;
    QString nomeCliente;
    std::optional<EnderecoDto> endereco = std::nullopt;
    std::optional<QString> foneCliente = std::nullopt;
    std::optional<QString> emailCliente = std::nullopt;
    std::optional<QString> idClienteEndereco = std::nullopt;

    bool isCpfOrCnpj() const { return cpfCliente && !cpfCliente->trimmed().isEmpty(); }
    // A missing value differs from an empty string: nullopt against "" is not equal. A field added
    // to the struct must be added here too, or a change in it goes unnoticed.
    bool operator==(const VendaClienteDto& o) const
    {
        return idCliente == o.idCliente && cpfCliente == o.cpfCliente && cnpjCliente == o.cnpjCliente &&
               inscricaoEstadualCliente == o.inscricaoEstadualCliente && nomeCliente == o.nomeCliente &&
               mesmoEndereco(endereco, o.endereco) && foneCliente == o.foneCliente && emailCliente == o.emailCliente &&
               idClienteEndereco == o.idClienteEndereco;
    }

private:
    static bool mesmoEndereco(const std::optional<EnderecoDto>& a, const std::optional<EnderecoDto>& b)
    {
        // Two missing addresses are equal; one missing against one present is not. Past this line
        // both can be dereferenced.
        if (!a || !b) return !a && !b;
        // The city follows the same rule, both absent or both present with equal contents, so two
        // separate copies can still count as the same city.
        const bool mesmaCidade = (!a->cidade && !b->cidade) ||
                                 (a->cidade && b->cidade && a->cidade->base == b->cidade->base &&
                                  a->cidade->codigoCidade == b->cidade->codigoCidade &&
                                  a->cidade->descricao == b->cidade->descricao && a->cidade->siglaEstado == b->cidade->siglaEstado);
        return a->logradouro == b->logradouro && a->numero == b->numero && a->cep == b->cep &&
               a->complemento == b->complemento && a->bairro == b->bairro && a->pontoReferencia == b->pontoReferencia &&
               mesmaCidade;
    }
};

class VendaClienteStore {
public:
    VendaClienteStore(std::optional<QString> idEnderecoSelecionado, QString nome)
        : nome(std::move(nome)), idEnderecoSelecionado(std::move(idEnderecoSelecionado))
    {
    }
    VendaClienteStore(const VendaClienteStore&) = delete;
    VendaClienteStore& operator=(const VendaClienteStore&) = delete;

    // Plain field, unlike the ones below: a change to it is not observed.
    std::optional<QString> id;
    Observable<std::optional<QString>> cpf;
    Observable<std::optional<QString>> cnpj;
    Observable<std::optional<QString>> inscricaoEstadual;
    Observable<QString> nome;
    Observable<std::optional<QString>> idEnderecoSelecionado;
    Observable<std::shared_ptr<EnderecoStore>> endereco;
    Observable<std::optional<QString>> fone;
    Observable<std::optional<QString>> email;

    // An empty CPF counts as missing, so "" with a CNPJ of "123" returns "123". With both filled
    // the CPF wins; with neither, the CNPJ is returned as it is, null or empty.
    std::optional<QString> cpfCnpj() const
    {
        if (cpf() && !cpf()->isEmpty()) return cpf();
        return cnpj();
    }
    // Both writes sit in one action so the id does not stay behind naming the former address. A
    // null address with no id clears the choice.
    void setEndereco(std::shared_ptr<EnderecoStore> e, std::optional<QString> idEndereco)
    {
        action([&] {
            endereco.setValue(std::move(e));
            idEnderecoSelecionado.setValue(std::move(idEndereco));
        });
    }
    // The customer service writes a document typed for a customer with no record behind it.
    void setCpf(std::optional<QString> value);
    void setCnpj(std::optional<QString> value);
    VendaClienteDto toDto() const;
    void appendText(std::string& out) const;
};

struct ClienteDto;

namespace VendaClienteStoreFactory {
std::shared_ptr<VendaClienteStore> fromDto(const std::optional<VendaClienteDto>& dto);
// The customer with the address of id `idEndereco` (deleted or not), else its first principal
// address not deleted, else none. A customer without a name is refused.
std::shared_ptr<VendaClienteStore> fromClienteDto(const ClienteDto& cliente,
                                                  const std::optional<QString>& idEndereco = std::nullopt);
}
