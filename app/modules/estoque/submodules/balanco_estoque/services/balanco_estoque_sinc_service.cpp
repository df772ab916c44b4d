/*
 * Sends a stock count to the centralised base for finalising and turns the JSON reply into the
 * finalised count and its adjustments. The post result goes straight to respostaFinalizarBalanco,
 * which throws on a malformed part instead of returning half a result. The products of the sent
 * count are then put back on the returned items, matched by product id.
 */
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_sinc_service.h"

#include <QHash>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void invalido() { throw AppException(QStringLiteral("Balanço de estoque inválido no retorno da base centralizada.")); }

}  // namespace

BalancoEstoqueFinalizado respostaFinalizarBalanco(const Json& j)
{
    if (!j.is_object()) invalido();
    const auto balanco = j.find("balancoEstoque");
    if (balanco == j.end() || !balanco->is_object()) invalido();
    BalancoEstoqueFinalizado r;
    std::optional<BalancoEstoqueDto> lido = BalancoEstoqueContract::daNuvem(*balanco).record;
    if (!lido) invalido();
    r.balancoEstoque = std::move(*lido);
    // A missing or null list is valid and leaves ajustesEstoque empty. One unreadable element
    // rejects the whole reply, so a caller never receives just some of the adjustments.
    if (const auto ajustes = j.find("ajustesEstoque"); ajustes != j.end() && !ajustes->is_null()) {
        if (!ajustes->is_array()) throw AppException(QStringLiteral("Ajuste de estoque inválido no retorno da nuvem."));
        for (const Json& a : *ajustes) {
            auto c = ProdAjusteEstoqueContract::daNuvem(a);
            if (!c.record) throw AppException(QStringLiteral("Ajuste de estoque inválido no retorno da nuvem."));
            r.ajustesEstoque.push_back(std::move(*c.record));
        }
    }
    return r;
}

BalancoEstoqueFinalizado BalancoEstoqueSincService::finalizar(const BalancoEstoqueDto& balanco)
{
    const Json resposta =
        BaseCentralizadaApi().post(QString::fromLatin1(kPath), BalancoEstoqueContract(balanco, BaseCentralizadaContext::idDispositivo()).toJson());
    BalancoEstoqueFinalizado r = respostaFinalizarBalanco(resposta);
    QHash<QString, std::shared_ptr<const ProdutoDto>> produtos;
    for (const BalancoEstoqueItemDto& i : balanco.itens)
        if (i.produto().base.id) produtos.insert(*i.produto().base.id, i.produtoCompartilhado());
    // An item whose product id was not in the sent count keeps the product read from the reply.
    for (BalancoEstoqueItemDto& i : r.balancoEstoque.itens) {
        auto it = produtos.find(i.produto().base.id.value_or(QString()));
        if (it != produtos.end()) i.setProduto(*it);
    }
    return r;
}
