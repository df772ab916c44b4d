#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_sinc_service.h"

#include <nlohmann/json.hpp>

#include "shared/api/base_centralizada_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/numero_externo.h"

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

[[noreturn]] void semRetorno() { throw AppException(QStringLiteral("Não foi possível obter o retorno da nuvem.")); }

// A barcode row as the centralised base carries it, stamped with this device.
Json codigoBarrasJson(const ProdCodBarrasDto& c)
{
    Json j = Json::object();
    j["id"] = textoJsonLink(c.base.id);
    j["dataHoraCriado"] = horaJsonLink(c.base.dataHoraCriado);
    j["dataHoraDeletado"] = horaJsonLink(c.base.dataHoraDeletado);
    j["dataHoraUltimaAlteracao"] = horaJsonLink(c.base.dataHoraUltimaAlteracao);
    j["idDispositivo"] = BaseCentralizadaContext::idDispositivo().toStdString();
    j["codigoBarra"] = textoJsonLink(c.codigoBarra);
    j["idProduto"] = textoJsonLink(c.idProduto);
    return j;
}

ProdCodBarrasDto codigoBarrasFromJson(const Json& j)
{
    try {
        ProdCodBarrasDto c;
        c.base.id = textoLink(j, "id");
        c.base.dataHoraCriado = horaLink(j, "dataHoraCriado");
        c.base.dataHoraDeletado = horaLink(j, "dataHoraDeletado");
        c.base.dataHoraUltimaAlteracao = horaLink(j, "dataHoraUltimaAlteracao");
        c.codigoBarra = textoLink(j, "codigoBarra");
        c.idProduto = textoLink(j, "idProduto");
        if (!c.base.id || !c.codigoBarra) semRetorno();
        return c;
    } catch (const AppException&) {
        semRetorno();
    }
}

Json idJson(const std::optional<QString>& id) { return id ? Json(id->toStdString()) : Json(nullptr); }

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
    // The factor multiplies invoice quantities into stock: a finite one within the field's limit.
    if (!NumeroExterno::dentroDoLimite(r.quantidadeProduto, NumeroExterno::kQuantidadeMaxima)) linkInvalido();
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

IProdutoFornecedorSincService::Vinculo ProdutoFornecedorSincService::vincularProdutoFornecedor(
    const std::optional<ProdCodBarrasDto>& codigoBarras, const QString& idProduto, const ProdutoFornecedorDto& link)
{
    Json body = Json::object();
    body["idProduto"] = idProduto.toStdString();
    body["codigoBarras"] = codigoBarras ? codigoBarrasJson(*codigoBarras) : Json(nullptr);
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
    const auto it = r.find("produtoFornecedor");
    if (it == r.end() || !it->is_object()) semRetorno();
    std::optional<ProdutoFornecedorDto> lido;
    try {
        lido = ProdutoFornecedorContract::fromJson(*it).record;
    } catch (const AppException&) {
        semRetorno();
    }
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
