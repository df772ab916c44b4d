/*
 * Carries purchase invoices and the DF-e query settings to the centralised base as JSON and turns
 * its answers back into records. Single invoices go through post and put; the batch found by one
 * query goes together with its settings through enviarNotasConsultadas, and all three wrap an
 * invoice with createContract first. The settings are written by dfeConfigJson and read by
 * dfeConfigDe, so a key renamed in one must be renamed in the other.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_sinc_service.h"

#include <nlohmann/json.hpp>

#include "shared/api/base_centralizada_api.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/repositories/json_patch_document.h"
#include "shared/sqflite/db_time.h"

NotaFiscalCompraContract NotaFiscalCompraSincService::createContract(const NotaFiscalCompraDto& nota) const
{
    return NotaFiscalCompraContract{nota, BaseCentralizadaContext::idDispositivo()};
}

NotaFiscalCompraContract NotaFiscalCompraSincService::post(const NotaFiscalCompraDto& nota)
{
    // The contract returned is read from the base's answer, not from nota, so its record can
    // differ from what was sent or be absent.
    return NotaFiscalCompraContract::daNuvem(BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint), createContract(nota).toJson()));
}

NotaFiscalCompraContract NotaFiscalCompraSincService::put(const NotaFiscalCompraDto& nota)
{
    return NotaFiscalCompraContract::daNuvem(BaseCentralizadaApi().put(QString::fromLatin1(kEndpoint), createContract(nota).toJson()));
}

namespace {

using JsonNotas = nlohmann::ordered_json;

const QString kDfeConfigInvalido = QStringLiteral("Configurações do DF-e inválidas no retorno da nuvem.");

JsonNotas horaDfeJson(const std::optional<QDateTime>& h) { return h ? JsonNotas(DbTime::toText(*h).toStdString()) : JsonNotas(nullptr); }

// Optional values that are not set go out as explicit nulls, so the object has the same keys every
// time. The device id is only sent; dfeConfigDe does not read it back.
JsonNotas dfeConfigJson(const DfeConfigDto& d)
{
    JsonNotas j = JsonNotas::object();
    j["id"] = d.base.id ? JsonNotas(d.base.id->toStdString()) : JsonNotas(nullptr);
    j["dataHoraCriado"] = horaDfeJson(d.base.dataHoraCriado);
    j["dataHoraDeletado"] = horaDfeJson(d.base.dataHoraDeletado);
    j["dataHoraUltimaAlteracao"] = horaDfeJson(d.base.dataHoraUltimaAlteracao);
    j["ultNSU"] = d.ultNSU;
    j["maxNSU"] = d.maxNSU;
    j["dataHoraProximaConsulta"] = DbTime::toText(d.dataHoraProximaConsulta).toStdString();
    j["idDispositivo"] = BaseCentralizadaContext::idDispositivo().toStdString();
    return j;
}

// An absent key and a JSON null count the same: nullopt for an optional field, an exception when
// obrigatoria. A value that is no string, or text that DbTime cannot parse, throws even for an
// optional field. With obrigatoria set a returned result therefore holds a value, which
// dfeConfigDe relies on when it dereferences it.
std::optional<QDateTime> horaDe(const JsonNotas& j, const char* chave, bool obrigatoria)
{
    const auto it = j.find(chave);
    if (it == j.end() || it->is_null()) {
        if (obrigatoria) throw AppException(kDfeConfigInvalido);
        return std::nullopt;
    }
    if (!it->is_string()) throw AppException(kDfeConfigInvalido);
    auto h = DbTime::parse(QString::fromStdString(it->get<std::string>()));
    if (!h) throw AppException(kDfeConfigInvalido);
    return h;
}

DfeConfigDto dfeConfigDe(const JsonNotas& j)
{
    if (!j.is_object()) throw AppException(kDfeConfigInvalido);
    DfeConfigDto d;
    const auto id = j.find("id");
    if (id != j.end() && id->is_string()) d.base.id = QString::fromStdString(id->get<std::string>());
    d.base.dataHoraCriado = horaDe(j, "dataHoraCriado", false);
    d.base.dataHoraDeletado = horaDe(j, "dataHoraDeletado", false);
    d.base.dataHoraUltimaAlteracao = horaDe(j, "dataHoraUltimaAlteracao", false);
    for (const char* chave : {"ultNSU", "maxNSU"}) {
        // Checked before the get calls below because those would cut a fraction off silently: 12.7
        // would become NSU 12, while here it throws.
        const auto it = j.find(chave);
        if (it == j.end() || !it->is_number_integer()) throw AppException(kDfeConfigInvalido);
    }
    d.ultNSU = j.at("ultNSU").get<qint64>();
    d.maxNSU = j.at("maxNSU").get<qint64>();
    d.dataHoraProximaConsulta = *horaDe(j, "dataHoraProximaConsulta", true);
    return d;
}

}  // namespace

void NotaFiscalCompraSincService::updatePatch(const JsonPatchDocument& document)
{
    BaseCentralizadaApi().patch(QString::fromLatin1(kEndpoint), document.toJson());
}

NotasConsultadas NotaFiscalCompraSincService::enviarNotasConsultadas(const std::vector<NotaFiscalCompraDto>& notas,
                                                                     const DfeConfigDto& dfeConfig)
{
    JsonNotas corpo = JsonNotas::object();
    corpo["notasFiscais"] = JsonNotas::array();
    for (const NotaFiscalCompraDto& n : notas) corpo["notasFiscais"].push_back(createContract(n).toJson());
    corpo["dfeConfig"] = dfeConfigJson(dfeConfig);
    const JsonNotas resposta = BaseCentralizadaApi().post(QString::fromLatin1(kEndpoint) + QStringLiteral("/notasConsultadas"), corpo);
    NotasConsultadas out;
    const auto dfe = resposta.is_object() ? resposta.find("dfeConfig") : resposta.end();
    // The settings are required: without them a JSON null is passed on, which dfeConfigDe refuses
    // by throwing.
    out.dfeConfig = dfeConfigDe(dfe != resposta.end() ? *dfe : JsonNotas());
    // The list is optional: a missing one gives no invoices, and entries whose contract has no
    // record are dropped.
    const auto lista = resposta.is_object() ? resposta.find("notasFiscais") : resposta.end();
    if (lista != resposta.end() && lista->is_array())
        for (const JsonNotas& n : *lista)
            if (auto c = NotaFiscalCompraContract::daNuvem(n); c.record) out.notasFiscais.push_back(std::move(*c.record));
    return out;
}
