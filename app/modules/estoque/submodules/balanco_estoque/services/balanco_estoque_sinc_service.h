#pragma once

#include <memory>
#include <vector>

#include <QMetaType>

#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "modules/produto/dtos/prod_ajuste_estoque_dto.h"

// What the centralised base answers to a finalisation.
struct BalancoEstoqueFinalizado {
    BalancoEstoqueDto balancoEstoque;
    // Empty when the server sent none: they are then computed here from its count.
    std::vector<ProdAjusteEstoqueDto> ajustesEstoque;
};

class IBalancoEstoqueSincService {
public:
    virtual ~IBalancoEstoqueSincService() = default;
    // Blocking network call: never on the UI thread, never inside a transaction.
    // POST "balancoEstoque/finalizar" through the centralised-base client (one new sign-in on
    // 401); REST failures pass unchanged. The returned items get the sent items' full products.
    virtual BalancoEstoqueFinalizado finalizar(const BalancoEstoqueDto& balanco) = 0;
};
