#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The product records as far as the product text filter reads them; the product module
// completes them.
struct ProdCodBarrasDto {
    std::optional<QString> codigoBarra = std::nullopt;
};

struct ProdutoDto {
    BaseDtoFields base;
    std::optional<QString> descricao = std::nullopt;
    QList<ProdCodBarrasDto> codigosBarras;
};
