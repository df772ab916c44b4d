#pragma once

#include <QString>

// The new cost, price and margin of one product, from a finalised stock entry.
struct ProdutoGerenciaCustoDto {
    QString idProduto;
    double precoCusto = 0;
    double precoVenda = 0;
    double margem = 0;
};
