#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One barcode of a product.
struct ProdCodBarrasDto {
    ProdCodBarrasDto() = default;
    explicit ProdCodBarrasDto(std::optional<QString> codigo) : codigoBarra(std::move(codigo)) {}

    BaseDtoFields base;
    std::optional<QString> codigoBarra = std::nullopt;
    std::optional<QString> idProduto;

    void setParentId(const std::optional<QString>& id) { idProduto = id; }
    // Barcodes are told apart by their code alone.
    bool operator==(const ProdCodBarrasDto& o) const { return codigoBarra == o.codigoBarra; }
};
