/*
 * Sends supplier product links to the centralised base and turns its answers back into local
 * records. Each request is built as JSON from contracts stamped with this device's id and goes
 * through BaseCentralizadaApi. Linking and registering check the answer's shape step by step and
 * end in one common error when a required part is missing or unreadable. Nothing is stored here,
 * so the caller has to persist the returned copies.
 */
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_sinc_service.h"

#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

using Json = nlohmann::ordered_json;

// Being noreturn, it lets callers use a value right after the check and lets codigoBarrasFromJson
// end in its catch without a return.
[[noreturn]] void semRetorno() { throw AppException(QStringLiteral("Não foi possível obter o retorno da nuvem.")); }

// The barcode the server answers; one without id or code is no answer.
ProdCodBarrasDto codigoBarrasFromJson(const Json& j)
{
    try {
        CodigoBarrasContract c;
        c.fromJson(j);
        // This throw is caught by the handler just below and raised again with the same message.
        // The handler also replaces the contract's own AppException text, while other exception
        // types pass through unchanged.
        if (!c.record->base.id || !c.record->codigoBarra) semRetorno();
        return *c.record;
    } catch (const AppException&) {
        semRetorno();
    }
}

// A missing id is sent as an explicit null, so the key is present in the body either way.
Json idJson(const std::optional<QString>& id) { return id ? Json(id->toStdString()) : Json(nullptr); }

}  // namespace

ProdutoFornecedorContract ProdutoFornecedorSincService::createContract(const ProdutoFornecedorDto& link) const
{
    return ProdutoFornecedorContract{link, BaseCentralizadaContext::idDispositivo()};
}

std::optional<ProdutoFornecedorDto> ProdutoFornecedorSincService::put(const ProdutoFornecedorDto& link)
{
    return ProdutoFornecedorContract::daNuvem(BaseCentralizadaApi().put(QString::fromLatin1(kEndpoint), createContract(link).toJson()))
        .record;
}

IProdutoFornecedorSincService::Vinculo ProdutoFornecedorSincService::vincularProdutoFornecedor(
    const std::optional<ProdCodBarrasDto>& codigoBarras, const QString& idProduto, const ProdutoFornecedorDto& link)
{
    Json body = Json::object();
    body["idProduto"] = idProduto.toStdString();
    // Null tells the server that no barcode goes with this link; the same condition decides
    // further down whether one is required in the answer.
    body["codigoBarras"] = codigoBarras ? CodigoBarrasContract(*codigoBarras, BaseCentralizadaContext::idDispositivo()).toJson() : Json(nullptr);
    body["produtoFornecedor"] = createContract(link).toJson();
    const Json r = BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint) + QStringLiteral("/vincular"), body);
    if (!r.is_object()) semRetorno();
    Vinculo v;
    // A barcode sent must come back; none sent, none expected.
    if (codigoBarras) {
        const auto it = r.find("codigoBarras");
        if (it == r.end() || !it->is_object()) semRetorno();
        v.codigoBarras = codigoBarrasFromJson(*it);
    }
    // The link is required whether or not a barcode was sent. The end check comes first because
    // the iterator may not be dereferenced when the key is missing.
    const auto it = r.find("produtoFornecedor");
    if (it == r.end() || !it->is_object()) semRetorno();
    std::optional<ProdutoFornecedorDto> lido;
    try {
        lido = ProdutoFornecedorContract::daNuvem(*it).record;
    } catch (const AppException&) {
        semRetorno();
    }
    // Reading can succeed and still give no record, which is treated like a missing answer.
    if (!lido) semRetorno();
    v.produtoFornecedor = std::move(*lido);
    return v;
}

void ProdutoFornecedorSincService::desvincularProdutoFornecedor(const std::optional<QString>& idCodigoBarras, const QString& idProduto,
                                                                const std::optional<QString>& idProdutoFornecedor)
{
    Json body = Json::object();
    body["idProduto"] = idProduto.toStdString();
    body["idCodigoBarras"] = idJson(idCodigoBarras);
    body["idProdutoFornecedor"] = idJson(idProdutoFornecedor);
    BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint) + QStringLiteral("/desvincular"), body);
}

IProdutoFornecedorSincService::Cadastro ProdutoFornecedorSincService::cadastrarProdutoFornecedor(const ProdutoDto& produto,
                                                                                                const ProdutoFornecedorDto& link)
{
    Json body = Json::object();
    body["produto"] = ProdutoContract(produto, BaseCentralizadaContext::idDispositivo()).toJson();
    body["produtoFornecedor"] = createContract(link).toJson();
    const Json r = BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint) + QStringLiteral("/cadastrar"), body);
    if (!r.is_object()) semRetorno();
    const auto p = r.find("produto");
    const auto l = r.find("produtoFornecedor");
    // Both objects must be present before either is read, so a product without its link is refused
    // as a whole.
    if (p == r.end() || !p->is_object() || l == r.end() || !l->is_object()) semRetorno();
    std::optional<ProdutoDto> lidoProduto;
    std::optional<ProdutoFornecedorDto> lidoLink;
    try {
        ProdutoContract c;
        c.fromJson(*p);
        lidoProduto = c.record;
        lidoLink = ProdutoFornecedorContract::daNuvem(*l).record;
    } catch (const AppException&) {
        semRetorno();
    }
    if (!lidoProduto || !lidoLink) semRetorno();
    // Follows the field order of Cadastro, product first and then link, because the braces fill it
    // by position.
    return {std::move(*lidoProduto), std::move(*lidoLink)};
}
