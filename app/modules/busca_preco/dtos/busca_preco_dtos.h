#pragma once

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The price-check app settings row (busca_preco_config); the password is plain here only.
struct BuscaPrecoConfigDto {
    BaseDtoFields base;
    QString senha;
    bool operator==(const BuscaPrecoConfigDto&) const = default;
};

// One device linked to the price-check app (busca_preco_vinculacao).
struct BuscaPrecoVinculacaoDto {
    BaseDtoFields base;
    QString idVinculacao;
    QString nomeDispositivo;
    bool operator==(const BuscaPrecoVinculacaoDto&) const = default;
};
