#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "modules/cidade/endereco/endereco_dto.h"
#include "shared/dtos/base_dto_fields.h"

// A supplier. The names stay optional for the lookup field, which shows a record that may hold
// only an id; a stored supplier always has both.
struct FornecedorDto {
    BaseDtoFields base;
    std::optional<QString> nomeFantasia = std::nullopt;
    std::optional<QString> razaoSocial = std::nullopt;
    // CPF (11 digits) or CNPJ (14); the supplier form stores digits only.
    QString cpfCnpj;
    std::optional<QString> inscricaoEstadual = std::nullopt;
    std::optional<QString> fone = std::nullopt;
    // Of the address the supplier keeps street, number, postal code, complement, district and city.
    std::optional<EnderecoDto> endereco = std::nullopt;
};
