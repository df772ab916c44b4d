#pragma once

#include <memory>
#include <vector>

#include "modules/produto/dtos/produto_dto.h"
#include "shared/stores/observable.h"

// One row of a product selection: the product, whether it started selected, and the choice.
class ProdutoSelecionarStore {
public:
    ProdutoSelecionarStore(ProdutoDto produto, bool iniciouSelecionado, bool selecionado)
        : produto(std::move(produto)), iniciouSelecionado(iniciouSelecionado), selecionado(selecionado) {}
    ProdutoDto produto;
    bool iniciouSelecionado = false;
    Observable<bool> selecionado{false};
};
using ProdutoSelecionarLista = std::vector<std::shared_ptr<ProdutoSelecionarStore>>;
