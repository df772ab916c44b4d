#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "modules/administrativo/config_balanca_etiquetadora/dtos/config_balanca_etiquetadora_dto.h"

struct ProdutoDto;

// The label scale: its settings row, the products it holds and the product file its software
// imports. Every operation blocks (database, centralised base, file): off the UI thread.
class IConfigBalancaEtiquetadoraService {
public:
    virtual ~IConfigBalancaEtiquetadoraService() = default;
    // The first live settings row; none until the settings page is first saved.
    virtual std::optional<ConfigBalancaEtiquetadoraDto> getFirst() = 0;
    virtual ConfigBalancaEtiquetadoraDto saveOrUpdate(ConfigBalancaEtiquetadoraDto config) = 0;
    // The live products marked for the scale that have a scale code, in the query's order.
    virtual std::vector<ProdutoDto> getProdutosBalancaEtiquetadora() = 0;
    // Writes the model's file in the export folder and returns its full path. Refuses, writing
    // nothing, a Toledo model without a version and products whose code or price do not fit.
    virtual QString exportarProdutos(const std::vector<ProdutoDto>& produtos, EnumModeloBalancaEtiquetadora modelo,
                                     std::optional<int> toledoVersao) = 0;
    // Stores the scale flag the caller set on each product.
    virtual void salvarProdutosBalancaEtiquetadora(const std::vector<ProdutoDto>& produtos) = 0;
};
