#include "modules/estoque/submodules/estoque_finalizacao/services/estoque_finalizacao_entrada_contract.h"

#include <nlohmann/json.hpp>

#include "modules/estoque/submodules/entrada/services/entrada_sinc_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_contract.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void fornecedorInvalido() { throw AppException(QStringLiteral("Fornecedor inválido no retorno da nuvem.")); }

Json texto(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }
Json hora(const std::optional<QDateTime>& h) { return h ? Json(DbTime::toText(*h).toStdString()) : Json(nullptr); }

std::optional<QString> lerTexto(const Json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) fornecedorInvalido();
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QDateTime> lerHora(const Json& j, const char* key)
{
    const auto t = lerTexto(j, key);
    if (!t) return std::nullopt;
    auto h = DbTime::parse(*t);
    if (!h) fornecedorInvalido();
    return h;
}

}  // namespace

Json FornecedorContract::toJson() const
{
    if (!record) return nullptr;
    const FornecedorDto& f = *record;
    const EnderecoDto e = f.endereco.value_or(EnderecoDto{});
    Json j = Json::object();
    j["id"] = texto(f.base.id);
    j["dataHoraCriado"] = hora(f.base.dataHoraCriado);
    j["dataHoraDeletado"] = hora(f.base.dataHoraDeletado);
    j["idDispositivo"] = idDispositivo.toStdString();
    j["razaoSocial"] = texto(f.razaoSocial);
    j["nomeFantasia"] = texto(f.nomeFantasia);
    j["cpfCnpj"] = f.cpfCnpj.toStdString();
    j["inscricaoEstadual"] = texto(f.inscricaoEstadual);
    j["fone"] = texto(f.fone);
    j["logradouro"] = texto(e.logradouro);
    j["numero"] = texto(e.numero);
    j["complemento"] = texto(e.complemento);
    j["bairro"] = texto(e.bairro);
    j["cep"] = texto(e.cep);
    j["idCidade"] = e.cidade ? texto(e.cidade->base.id) : Json(nullptr);
    return j;
}

FornecedorContract FornecedorContract::fromJson(const Json& j)
{
    FornecedorContract c;
    if (!j.is_object()) return c;
    FornecedorDto f;
    f.base = BaseDtoFields{};
    f.base.id = lerTexto(j, "id");
    if (!f.base.id || f.base.id->isEmpty()) fornecedorInvalido();
    f.base.dataHoraCriado = lerHora(j, "dataHoraCriado");
    f.base.dataHoraDeletado = lerHora(j, "dataHoraDeletado");
    c.idDispositivo = lerTexto(j, "idDispositivo").value_or(QString());
    f.razaoSocial = lerTexto(j, "razaoSocial");
    f.nomeFantasia = lerTexto(j, "nomeFantasia");
    const auto cpfCnpj = lerTexto(j, "cpfCnpj");
    if (!f.razaoSocial || !f.nomeFantasia || !cpfCnpj) fornecedorInvalido();
    f.cpfCnpj = *cpfCnpj;
    f.inscricaoEstadual = lerTexto(j, "inscricaoEstadual");
    f.fone = lerTexto(j, "fone");
    EnderecoDto e;
    e.logradouro = lerTexto(j, "logradouro");
    e.numero = lerTexto(j, "numero");
    e.complemento = lerTexto(j, "complemento");
    e.bairro = lerTexto(j, "bairro");
    e.cep = lerTexto(j, "cep");
    if (const auto idCidade = lerTexto(j, "idCidade")) {
        CidadeDto cidade;
        cidade.base.id = idCidade;
        e.cidade = std::move(cidade);
    }
    f.endereco = std::move(e);
    c.record = std::move(f);
    return c;
}

Json EstoqueFinalizacaoEntradaContract::toJson() const
{
    Json j = Json::object();
    j["idDispositivo"] = idDispositivo.toStdString();
    j["entrada"] = EntradaContract{record.entrada, idDispositivo}.toJson();
    Json precos = Json::array();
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
