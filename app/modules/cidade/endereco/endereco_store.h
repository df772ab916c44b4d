#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/cidade/cidade_store.h"
#include "modules/cidade/endereco/endereco_dto.h"
#include "shared/stores/observable.h"

// The observable address the address form edits; held by the company, supplier and customer
// stores. Owns its city store.
class EnderecoStore {
public:
    struct Campos {
        std::optional<QString> logradouro = std::nullopt;
        std::optional<QString> numero = std::nullopt;
        std::optional<QString> cep = std::nullopt;
        std::optional<QString> complemento = std::nullopt;
        std::optional<QString> bairro = std::nullopt;
        std::unique_ptr<CidadeStore> cidade = nullptr;
        std::optional<QString> pontoReferencia = std::nullopt;
    };

    EnderecoStore() = default;
    explicit EnderecoStore(Campos campos);
    EnderecoStore(const EnderecoStore&) = delete;
    EnderecoStore& operator=(const EnderecoStore&) = delete;

    Observable<std::optional<QString>> logradouro;
    Observable<std::optional<QString>> numero;
    Observable<std::optional<QString>> cep;
    Observable<std::optional<QString>> complemento;
    Observable<std::optional<QString>> bairro;
    Observable<std::unique_ptr<CidadeStore>> cidade;
    Observable<std::optional<QString>> pontoReferencia;

    // Each sets one field and gives back what it was given.
    std::optional<QString> setLogradouro(std::optional<QString> value);
    std::optional<QString> setNumero(std::optional<QString> value);
    std::optional<QString> setCep(std::optional<QString> value);
    std::optional<QString> setComplemento(std::optional<QString> value);
    std::optional<QString> setBairro(std::optional<QString> value);
    std::optional<QString> setPontoReferencia(std::optional<QString> value);
    CidadeStore* setCidade(std::unique_ptr<CidadeStore> value);

    // An absent record changes nothing; otherwise every field is written, absent ones too (a
    // record without city clears the store's city). The writes are not one action.
    void fromDto(const std::optional<EnderecoDto>& dto);
    EnderecoDto toDto() const;
    QString enderecoCompleto() const { return toDto().enderecoCompleto(); }

    // Field by field, texts trimmed; absent equals only absent. Of the city only the name counts.
    // Used to find which of a customer's addresses a sale refers to.
    bool equals(const EnderecoStore* other) const;
    bool operator==(const EnderecoStore& other) const { return equals(&other); }

    QString toString() const;
};
