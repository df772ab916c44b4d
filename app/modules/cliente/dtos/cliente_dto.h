#pragma once

#include <optional>
#include <vector>

#include <QMetaType>
#include <QString>

#include "modules/cliente/dtos/cliente_endereco_dto.h"
#include "shared/dtos/base_dto_fields.h"

// The short customer of lists and change notifications.
struct ClienteSimplesDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
    std::optional<QString> cnpj = std::nullopt;
    std::optional<QString> cpf = std::nullopt;
    std::optional<QString> fone = std::nullopt;
};

// A customer with its addresses (deleted ones too when read with them). Documents are kept
// punctuated: 14 characters for a CPF, 18 for a CNPJ.
struct ClienteDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> cnpj = std::nullopt;
    std::optional<QString> cpf = std::nullopt;
    std::optional<QString> rg = std::nullopt;
    std::optional<QString> fone = std::nullopt;
    std::optional<QString> inscricaoEstadual = std::nullopt;
    std::vector<ClienteEnderecoDto> clienteEnderecos;

    ClienteDto clone() const { return *this; }
    ClienteSimplesDto toSimple() const { return {base, nome, cnpj, cpf, fone}; }
    // The customer has a CPF (its digits); the CNPJ is not looked at.
    bool isCpfOrCnpj() const;
};
