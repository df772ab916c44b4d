#pragma once

#include <optional>

#include <QString>

#include "modules/cidade/cidade_dto.h"

// The one postal address of the system (company, supplier, the customer snapshot of a sale).
// Every field may be absent, and an absent text is not the same as an empty one.
struct EnderecoDto {
    std::optional<QString> logradouro = std::nullopt;
    std::optional<QString> numero = std::nullopt;
    std::optional<QString> cep = std::nullopt;
    std::optional<QString> complemento = std::nullopt;
    std::optional<QString> bairro = std::nullopt;
    std::optional<CidadeDto> cidade = std::nullopt;
    std::optional<QString> pontoReferencia = std::nullopt;

    EnderecoDto clone() const { return *this; }

    // Filled with empty texts and no coded city. Absent texts count as filled: a record that
    // was never given its fields is not "empty" to the receipts.
    bool isEmpty() const;
    bool notIsEmpty() const { return !isEmpty(); }
    // Lacks something a fiscal document needs: street, number, postal code, district or a city
    // with a code. Nothing is trimmed.
    bool incompleto() const;
    // Three lines, always all three: street, district/city/postal code, reference.
    QString enderecoCompleto() const;
};
