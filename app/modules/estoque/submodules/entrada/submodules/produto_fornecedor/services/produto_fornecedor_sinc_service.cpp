#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_sinc_service.h"

#include <nlohmann/json.hpp>

#include "shared/api/base_centralizada_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void linkInvalido() { throw AppException(QStringLiteral("Produto do fornecedor inválido no retorno da nuvem.")); }

std::optional<QString> textoLink(const Json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) linkInvalido();
    return QString::fromStdString(it->get<std::string>());
}
std::optional<QDateTime> horaLink(const Json& j, const char* key)
{
    const auto t = textoLink(j, key);
    if (!t) return std::nullopt;
    auto h = DbTime::parse(*t);
    if (!h) linkInvalido();
    return h;
}
Json textoJsonLink(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }
Json horaJsonLink(const std::optional<QDateTime>& h) { return h ? Json(DbTime::toText(*h).toStdString()) : Json(nullptr); }

}  // namespace

Json ProdutoFornecedorContract::toJson() const
{
    if (!record) return nullptr;
    const ProdutoFornecedorDto& r = *record;
    Json j = Json::object();
    j["id"] = textoJsonLink(r.base.id);
    j["dataHoraCriado"] = horaJsonLink(r.base.dataHoraCriado);
    j["dataHoraDeletado"] = horaJsonLink(r.base.dataHoraDeletado);
    j["dataHoraUltimaAlteracao"] = horaJsonLink(r.base.dataHoraUltimaAlteracao);
    j["idDispositivo"] = idDispositivo.toStdString();
    j["cpfCnpjFornecedor"] = r.cpfCnpjFornecedor.toStdString();
    j["idProduto"] = r.idProduto.toStdString();
    j["unidadeNota"] = r.unidadeNota.toStdString();
    j["quantidadeProduto"] = r.quantidadeProduto;
    j["codigoProdutoFornecedor"] = textoJsonLink(r.codigoProdutoFornecedor);
    return j;
}

ProdutoFornecedorContract ProdutoFornecedorContract::fromJson(const Json& j)
{
    ProdutoFornecedorContract c;
    if (!j.is_object()) return c;
    ProdutoFornecedorDto r;
    r.base.id = textoLink(j, "id");
    if (!r.base.id) linkInvalido();
    r.base.dataHoraCriado = horaLink(j, "dataHoraCriado");
    r.base.dataHoraDeletado = horaLink(j, "dataHoraDeletado");
    r.base.dataHoraUltimaAlteracao = horaLink(j, "dataHoraUltimaAlteracao");
    c.idDispositivo = textoLink(j, "idDispositivo").value_or(QString());
    const auto cpfCnpj = textoLink(j, "cpfCnpjFornecedor");
    const auto idProduto = textoLink(j, "idProduto");
    const auto unidade = textoLink(j, "unidadeNota");
    const auto fator = j.find("quantidadeProduto");
    if (!cpfCnpj || !idProduto || !unidade || fator == j.end() || !fator->is_number()) linkInvalido();
    r.cpfCnpjFornecedor = *cpfCnpj;
    r.idProduto = *idProduto;
    r.unidadeNota = *unidade;
    r.quantidadeProduto = fator->get<double>();
    r.codigoProdutoFornecedor = textoLink(j, "codigoProdutoFornecedor");
    c.record = std::move(r);
    return c;
}

ProdutoFornecedorContract ProdutoFornecedorSincService::createContract(const ProdutoFornecedorDto& link) const
{
    return ProdutoFornecedorContract{link, BaseCentralizadaContext::idDispositivo()};
}

std::optional<ProdutoFornecedorDto> ProdutoFornecedorSincService::put(const ProdutoFornecedorDto& link)
{
    return ProdutoFornecedorContract::fromJson(BaseCentralizadaApi().put(QString::fromLatin1(kEndpoint), createContract(link).toJson()))
        .record;
}
