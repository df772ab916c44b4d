/*
 * Turns a finalisation into the JSON body posted to the centralised base, nesting the entry,
 * adjustments and supplier through their own contracts.
 */
#include "modules/estoque/submodules/estoque_finalizacao/services/estoque_finalizacao_entrada_contract.h"

#include <nlohmann/json.hpp>

#include "modules/estoque/submodules/entrada/services/entrada_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"

namespace {

using Json = nlohmann::ordered_json;

Json texto(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }

}  // namespace

// Lists with no elements are sent as empty arrays, while an absent supplier or replaced id is sent
// as null, so all six keys are present in each body.
Json EstoqueFinalizacaoEntradaContract::toJson() const
{
    Json j = Json::object();
    j["idDispositivo"] = idDispositivo.toStdString();
    j["entrada"] = EntradaContract{record.entrada, idDispositivo}.toJson();
    Json precos = Json::array();
    // Each inner pair of a string and a value becomes a member, so a row reads {"idProduto": "p1",
    // "margem": 30.0, "precoVenda": 13.0, "precoCusto": 10.0}.
    for (const ProdutoGerenciaCustoDto& p : record.produtosGerenciaCusto)
        precos.push_back(Json{{"idProduto", p.idProduto.toStdString()}, {"margem", p.margem}, {"precoVenda", p.precoVenda}, {"precoCusto", p.precoCusto}});
    j["produtosGerenciaCusto"] = std::move(precos);
    Json ajustes = Json::array();
    for (const ProdAjusteEstoqueDto& a : record.ajustesEstoque) ajustes.push_back(ProdAjusteEstoqueContract{a, idDispositivo}.toJson());
    j["ajustesEstoque"] = std::move(ajustes);
    j["fornecedor"] = record.fornecedor ? FornecedorContract{record.fornecedor, idDispositivo}.toJson() : Json(nullptr);
    j["idEntradaOld"] = texto(record.idEntradaOld);
    return j;
}
