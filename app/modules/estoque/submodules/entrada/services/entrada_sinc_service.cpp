#include "modules/estoque/submodules/entrada/services/entrada_sinc_service.h"

#include <nlohmann/json.hpp>

#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_contract.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/numero_externo.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void entradaInvalida() { throw AppException(QStringLiteral("Entrada inválida no retorno da nuvem.")); }

const Json* campoEntrada(const Json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}
std::optional<QString> textoEntrada(const Json& j, const char* key)
{
    const Json* v = campoEntrada(j, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) entradaInvalida();
    return QString::fromStdString(v->get<std::string>());
}
std::optional<QDateTime> horaEntrada(const Json& j, const char* key)
{
    const auto t = textoEntrada(j, key);
    if (!t) return std::nullopt;
    auto h = DbTime::parse(*t);
    if (!h) entradaInvalida();
    return h;
}
double numeroEntrada(const Json& j, const char* key)
{
    const Json* v = campoEntrada(j, key);
    if (!v || !v->is_number()) entradaInvalida();
    // The quantity and cost fields' limit (1e308 is a JSON number too).
    const double d = v->get<double>();
    if (!NumeroExterno::dentroDoLimite(d, NumeroExterno::kQuantidadeMaxima)) entradaInvalida();
    return d;
}

Json textoJsonEntrada(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }
Json horaJsonEntrada(const std::optional<QDateTime>& h) { return h ? Json(DbTime::toText(*h).toStdString()) : Json(nullptr); }

}  // namespace

Json EntradaContract::toJson() const
{
    if (!record) return nullptr;
    const EntradaDto& e = *record;
    Json j = Json::object();
    j["id"] = textoJsonEntrada(e.base.id);
    j["dataHoraCriado"] = horaJsonEntrada(e.base.dataHoraCriado);
    j["dataHoraDeletado"] = horaJsonEntrada(e.base.dataHoraDeletado);
    j["idDispositivo"] = idDispositivo.toStdString();
    j["dataHora"] = DbTime::toText(e.dataHora).toStdString();
    j["idFornecedor"] = e.fornecedor ? textoJsonEntrada(e.fornecedor->base.id) : Json(nullptr);
    j["idNotaFiscalCompra"] = e.notaFiscalCompra ? textoJsonEntrada(e.notaFiscalCompra->base.id) : Json(nullptr);
    j["tipoEntrada"] = static_cast<int>(e.tipoEntrada);
    Json itens = Json::array();
    for (const EntradaItemDto& i : e.itens) {
        Json item = Json::object();
        item["id"] = textoJsonEntrada(i.base.id);
        item["dataHoraCriado"] = horaJsonEntrada(i.base.dataHoraCriado);
        item["dataHoraDeletado"] = horaJsonEntrada(i.base.dataHoraDeletado);
        item["idDispositivo"] = idDispositivo.toStdString();
        item["idEntrada"] = i.idEntrada.toStdString();
        item["quantidade"] = i.quantidade;
        item["precoCusto"] = i.precoCusto;
        item["precoCustoTotal"] = i.precoCustoTotal;
        item["numeroItemNotaFiscal"] = textoJsonEntrada(i.numeroItemNotaFiscal);
        item["idProduto"] = i.produto ? textoJsonEntrada(i.produto->base.id) : Json(nullptr);
        itens.push_back(std::move(item));
    }
    j["itens"] = std::move(itens);
    return j;
}

EntradaContract EntradaContract::fromJson(const Json& j)
{
    EntradaContract c;
    if (!j.is_object()) return c;
    EntradaDto e;
    e.base = BaseDtoFields{};
    e.base.id = textoEntrada(j, "id");
    if (!e.base.id) entradaInvalida();
    e.base.dataHoraCriado = horaEntrada(j, "dataHoraCriado");
    e.base.dataHoraDeletado = horaEntrada(j, "dataHoraDeletado");
    c.idDispositivo = textoEntrada(j, "idDispositivo").value_or(QString());
    const auto dataHora = horaEntrada(j, "dataHora");
    if (!dataHora) entradaInvalida();
    e.dataHora = *dataHora;
    if (const auto idFornecedor = textoEntrada(j, "idFornecedor")) {
        FornecedorDto f;
        f.base.id = idFornecedor;
        e.fornecedor = std::move(f);
    }
    if (const Json* nota = campoEntrada(j, "notaFiscalCompra")) {
        e.notaFiscalCompra = NotaFiscalCompraContract::fromJson(*nota).record;
    } else if (const auto idNota = textoEntrada(j, "idNotaFiscalCompra")) {
        e.notaFiscalCompra = NotaFiscalCompraDto::novo(*idNota);
    }
    const Json* tipo = campoEntrada(j, "tipoEntrada");
    if (!tipo || !tipo->is_number_integer()) entradaInvalida();
    const auto t = tipoEntradaByValue(tipo->get<qint64>());
    if (!t) entradaInvalida();
    e.tipoEntrada = *t;
    if (const Json* itens = campoEntrada(j, "itens")) {
        if (!itens->is_array()) entradaInvalida();
        for (const Json& item : *itens) {
            if (!item.is_object()) entradaInvalida();
            EntradaItemDto i;
            i.base = BaseDtoFields{};
            i.base.id = textoEntrada(item, "id");
            if (!i.base.id) entradaInvalida();
            i.base.dataHoraCriado = horaEntrada(item, "dataHoraCriado");
            i.base.dataHoraDeletado = horaEntrada(item, "dataHoraDeletado");
            i.idEntrada = textoEntrada(item, "idEntrada").value_or(e.base.id.value_or(QString()));
            i.quantidade = numeroEntrada(item, "quantidade");
            i.precoCusto = numeroEntrada(item, "precoCusto");
            i.precoCustoTotal = numeroEntrada(item, "precoCustoTotal");
            i.numeroItemNotaFiscal = textoEntrada(item, "numeroItemNotaFiscal");
            if (const auto idProduto = textoEntrada(item, "idProduto")) {
                ProdutoDto p = ProdutoDto::novo();
                p.base = BaseDtoFields{};
                p.base.id = idProduto;
                i.produto = std::move(p);
            }
            e.itens.push_back(std::move(i));
        }
    }
    c.record = std::move(e);
    return c;
}

EntradaContract EntradaSincService::createContract(const EntradaDto& entrada) const
{
    return EntradaContract{entrada, BaseCentralizadaContext::idDispositivo()};
}
