#pragma once

#include <memory>
#include <vector>

#include <QMetaType>
#include <nlohmann/json_fwd.hpp>

#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "modules/produto/dtos/prod_ajuste_estoque_dto.h"

// What the centralised base answers to a finalisation.
struct BalancoEstoqueFinalizado {
    BalancoEstoqueDto balancoEstoque;
    // Empty when the server sent none: they are then computed here from its count.
    std::vector<ProdAjusteEstoqueDto> ajustesEstoque;
};

// The whole answer to a finalisation: "balancoEstoque" and the optional "ajustesEstoque". A count
// that breaks its contract is refused with "Balanço de estoque inválido no retorno da base
// centralizada.", a "status" outside its enumeration with that enumeration's own error.
BalancoEstoqueFinalizado respostaFinalizarBalanco(const nlohmann::ordered_json& json);

class IBalancoEstoqueSincService {
public:
    virtual ~IBalancoEstoqueSincService() = default;
    // Blocking network call: never on the UI thread, never inside a transaction.
    virtual BalancoEstoqueFinalizado finalizar(const BalancoEstoqueDto& balanco) = 0;
};

// POST "balancoEstoque/finalizar" through the centralised-base client (one new sign-in on 401);
// REST failures pass unchanged. The returned items get the sent items' full products.
class BalancoEstoqueSincService final : public IBalancoEstoqueSincService {
public:
    static constexpr const char* kPath = "balancoEstoque/finalizar";
    BalancoEstoqueFinalizado finalizar(const BalancoEstoqueDto& balanco) override;
};
