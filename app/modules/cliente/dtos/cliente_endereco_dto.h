#pragma once

#include <optional>

#include <QString>

#include "modules/cidade/endereco/endereco_dto.h"
#include "shared/dtos/base_dto_fields.h"

// One named address of a customer; one of them is the principal one.
struct ClienteEnderecoDto : EnderecoDto {
    BaseDtoFields base;
    std::optional<QString> idCliente = std::nullopt;
    bool principal = false;
    QString nome;

    ClienteEnderecoDto() = default;
    ClienteEnderecoDto(BaseDtoFields base, const EnderecoDto& endereco, bool principal, std::optional<QString> idCliente,
                       QString nome)
        : EnderecoDto(endereco), base(std::move(base)), idCliente(std::move(idCliente)), principal(principal),
          nome(std::move(nome))
    {
    }

    ClienteEnderecoDto clone() const { return *this; }
    // A null id keeps the owner it has.
    void setParentId(const QString& id)
    {
        if (!id.isNull()) idCliente = id;
    }
};
