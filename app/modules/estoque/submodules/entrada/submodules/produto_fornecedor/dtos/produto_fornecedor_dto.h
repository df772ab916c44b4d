#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// A supplier's invoice item, in one invoice unit, known as a catalogue product: one commercial
// unit of the invoice is `quantidadeProduto` product units.
struct ProdutoFornecedorDto {
    BaseDtoFields base;
    QString cpfCnpjFornecedor;
    QString idProduto;
    QString unidadeNota;
    double quantidadeProduto = 0;
    std::optional<QString> codigoProdutoFornecedor;

    // A new link: fresh id, not stored yet.
    static ProdutoFornecedorDto novo(QString cpfCnpjFornecedor, QString idProduto, QString unidadeNota, double quantidadeProduto,
                                     std::optional<QString> codigoProdutoFornecedor = std::nullopt);
    bool operator==(const ProdutoFornecedorDto&) const = default;
};
