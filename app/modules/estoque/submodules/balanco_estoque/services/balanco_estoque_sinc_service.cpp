#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_sinc_service.h"

#include <QHash>
#include <nlohmann/json.hpp>

#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_contract.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/numero_externo.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void invalido() { throw AppException(QStringLiteral("Balanço de estoque inválido no retorno da base centralizada.")); }

const Json* campo(const Json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}
std::optional<QString> texto(const Json& j, const char* key)
{
    const Json* v = campo(j, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) invalido();
    return QString::fromStdString(v->get<std::string>());
}
QString textoObrigatorio(const Json& j, const char* key)
{
    auto t = texto(j, key);
    if (!t || t->isEmpty()) invalido();
    return *t;
}
std::optional<QDateTime> hora(const Json& j, const char* key)
{
    const auto t = texto(j, key);
    if (!t) return std::nullopt;
    auto h = DbTime::parse(*t);
    if (!h) invalido();
    return h;
}
double numero(const Json& j, const char* key)
{
    const Json* v = campo(j, key);
    if (!v || !v->is_number()) invalido();
    // A stock quantity within the count field's limit (1e308 is a JSON number too).
    const double d = v->get<double>();
    if (!NumeroExterno::dentroDoLimite(d, NumeroExterno::kQuantidadeMaxima)) invalido();
    return d;
}
const Json* lista(const Json& j, const char* key)
{
    const Json* v = campo(j, key);
    if (v && !v->is_array()) invalido();
    return v;
}

Json textoJson(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }
Json horaJson(const std::optional<QDateTime>& h) { return h ? Json(DbTime::toText(*h).toStdString()) : Json(nullptr); }

}  // namespace

Json BalancoEstoqueContract::toJson(const BalancoEstoqueDto& b, const QString& idDispositivo)
{
    Json j = Json::object();
    j["id"] = textoJson(b.base.id);
    j["dataHoraCriado"] = horaJson(b.base.dataHoraCriado);
    j["dataHoraDeletado"] = horaJson(b.base.dataHoraDeletado);
    j["idDispositivo"] = idDispositivo.toStdString();
    j["status"] = StatusBalancoEstoque::value(b.status);
    Json itens = Json::array();
    for (const BalancoEstoqueItemDto& i : b.itens) {
        Json item = Json::object();
        item["id"] = textoJson(i.base.id);
        item["dataHoraCriado"] = horaJson(i.base.dataHoraCriado);
        item["dataHoraDeletado"] = horaJson(i.base.dataHoraDeletado);
        item["idDispositivo"] = idDispositivo.toStdString();
        item["qtdEstoque"] = i.qtdEstoque;
        item["idBalancoEstoque"] = i.idBalancoEstoque.toStdString();
        item["idProduto"] = textoJson(i.produto().base.id);
        item["estoqueAnterior"] = i.estoqueAnterior;
        itens.push_back(std::move(item));
    }
    j["itens"] = std::move(itens);
    Json grupos = Json::array();
    for (const GrupoBalancoEstoqueDto& g : b.grupos) grupos.push_back({{"id", g.id.toStdString()}, {"descricao", g.descricao.toStdString()}});
    j["grupos"] = std::move(grupos);
    return j;
}

BalancoEstoqueDto BalancoEstoqueContract::fromJson(const Json& j)
{
    if (!j.is_object()) invalido();
    BalancoEstoqueDto b;
    b.base = BaseDtoFields{};
    b.base.id = textoObrigatorio(j, "id");
    b.base.dataHoraCriado = hora(j, "dataHoraCriado");
    b.base.dataHoraDeletado = hora(j, "dataHoraDeletado");
    b.base.dataHoraUltimaAlteracao = hora(j, "dataHoraUltimaAlteracao");
    const Json* status = campo(j, "status");
    if (!status || !status->is_number_integer()) invalido();
    const qint64 valor = status->get<qint64>();
    if (valor != StatusBalancoEstoque::value(EnumStatusBalancoEstoque::pendente) &&
        valor != StatusBalancoEstoque::value(EnumStatusBalancoEstoque::finalizado))
        invalido();
    b.status = StatusBalancoEstoque::getByValue(valor);
    if (const Json* itens = lista(j, "itens")) {
        for (const Json& item : *itens) {
            if (!item.is_object()) invalido();
            BalancoEstoqueItemDto i;
            i.base = BaseDtoFields{};
            i.base.id = textoObrigatorio(item, "id");
            i.base.dataHoraCriado = hora(item, "dataHoraCriado");
            i.base.dataHoraDeletado = hora(item, "dataHoraDeletado");
            i.base.dataHoraUltimaAlteracao = hora(item, "dataHoraUltimaAlteracao");
            i.qtdEstoque = numero(item, "qtdEstoque");
            i.estoqueAnterior = numero(item, "estoqueAnterior");
            i.idBalancoEstoque = texto(item, "idBalancoEstoque").value_or(*b.base.id);
            ProdutoDto produto = ProdutoDto::novo();
            produto.base = BaseDtoFields{};
            produto.base.id = textoObrigatorio(item, "idProduto");
            i.setProduto(std::move(produto));
            b.itens.push_back(std::move(i));
        }
    }
    if (const Json* grupos = lista(j, "grupos")) {
        for (const Json& g : *grupos) {
            if (!g.is_object()) invalido();
            b.grupos.push_back({texto(g, "id").value_or(QString()), texto(g, "descricao").value_or(QString())});
        }
    }
    return b;
}

BalancoEstoqueFinalizado BalancoEstoqueContract::respostaFinalizar(const Json& j)
{
    if (!j.is_object()) invalido();
    const Json* balanco = campo(j, "balancoEstoque");
    if (!balanco) invalido();
    BalancoEstoqueFinalizado r;
    r.balancoEstoque = fromJson(*balanco);
    if (const Json* ajustes = campo(j, "ajustesEstoque")) {
        if (!ajustes->is_array()) throw AppException(QStringLiteral("Ajuste de estoque inválido no retorno da nuvem."));
        for (const Json& a : *ajustes) {
            auto c = ProdAjusteEstoqueContract::fromJson(a);
            if (!c.record) throw AppException(QStringLiteral("Ajuste de estoque inválido no retorno da nuvem."));
            r.ajustesEstoque.push_back(std::move(*c.record));
        }
    }
    return r;
}

BalancoEstoqueFinalizado BalancoEstoqueSincService::finalizar(const BalancoEstoqueDto& balanco)
{
    const Json resposta =
        BaseCentralizadaApi().post(QString::fromLatin1(kPath), BalancoEstoqueContract::toJson(balanco, BaseCentralizadaContext::idDispositivo()));
    BalancoEstoqueFinalizado r = BalancoEstoqueContract::respostaFinalizar(resposta);
    QHash<QString, std::shared_ptr<const ProdutoDto>> produtos;
    for (const BalancoEstoqueItemDto& i : balanco.itens)
        if (i.produto().base.id) produtos.insert(*i.produto().base.id, i.produtoCompartilhado());
    for (BalancoEstoqueItemDto& i : r.balancoEstoque.itens) {
        auto it = produtos.find(i.produto().base.id.value_or(QString()));
        if (it != produtos.end()) i.setProduto(*it);
    }
    return r;
}
