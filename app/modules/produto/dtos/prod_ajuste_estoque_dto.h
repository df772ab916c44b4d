#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One signed movement of a product's stock; its row's triggers move the stock.
struct ProdAjusteEstoqueDto {
    BaseDtoFields base;
    QString idProduto;
    QString idDispositivo;  // the device that made it
    double qtdAjuste = 0;   // positive adds, negative removes
    std::optional<QString> idEntrada;  // the stock entry that produced it
};
