#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QMetaType>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/stores/produto_selecionar_store.h"

// What a caller of the multi-select page ("selecionar") gives it.
struct ProdutoSelecionarDto {
    QString titulo;
    QString instrucao;
    // Ticked at opening; each must be among the listed products.
    ProdutoSelecionarLista selecionados;
    // When given, the page offers "Novo produto" with it as the template.
    std::optional<ProdutoDto> produtoBase;
    bool exibirMultissabor = false;
    std::vector<ProdutoDto> ignorados;
    // Whose price the rows show; none: the sale price.
    std::optional<EnumPlataformaVenda> plataforma;

    // The row's price as money ("R$ 1.234,56").
    QString preco(const ProdutoDto& produto) const;
};

// The caller's check of the confirmed rows: false keeps the page open, an error is shown.
using ProdutoSelecionarOnSave = std::function<QCoro::Task<std::optional<bool>>(ProdutoSelecionarLista)>;
