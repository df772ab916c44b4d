#pragma once

#include <optional>
#include <vector>

#include <QMetaType>
#include <QString>

#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "modules/produto/dtos/prod_ajuste_estoque_dto.h"
#include "modules/produto/dtos/produto_gerencia_custo_dto.h"

// What a finalisation stores and hands back: the entry version, the price updates, the stock
// adjustments (reversals of the replaced version first), the supplier and the replaced id.
struct EstoqueFinalizacaoEntradaDto {
    EntradaDto entrada;
    std::vector<ProdutoGerenciaCustoDto> produtosGerenciaCusto;
    std::vector<ProdAjusteEstoqueDto> ajustesEstoque;
    std::optional<FornecedorDto> fornecedor;
    std::optional<QString> idEntradaOld;
};
