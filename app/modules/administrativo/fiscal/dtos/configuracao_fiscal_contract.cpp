/*
 * Converts the tax settings row to and from the JSON exchanged with the centralised base. Reading
 * goes through small helpers that treat an absent key and a JSON null alike, and that throw one
 * common error when a value has the wrong type. Tax situations travel as their codes only and are
 * turned back into pointers to the fixed list entries on the way in.
 */
#include <nlohmann/json.hpp>

#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_dto.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/numero_externo.h"
#include "utilvano/utils/json_reader.h"

namespace {

using Json = nlohmann::ordered_json;

// Being noreturn, it lets the helpers below go on to use a value right after the check that calls
// it.
[[noreturn]] void invalido() { throw AppException(QStringLiteral("Configuração fiscal inválida.")); }

// The pointer refers into the parsed document, so it must not outlive j.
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

// Absent stays empty, but a text that DbTime cannot parse is an error, not an empty time.
std::optional<QDateTime> hora(const Json& j, const char* key)
{
    const auto t = texto(j, key);
    if (!t) return std::nullopt;
    auto h = DbTime::parse(*t);
    if (!h) invalido();
    return h;
}

// 10.5 and 10.0 pass the type check, while a bare 10 or a quoted "10.5" is refused.
std::optional<double> numero(const Json& j, const char* key)
{
    const Json* v = campo(j, key);
    if (!v) return std::nullopt;
    // A real: a number written with a fraction or an exponent, never a bare integer.
    if (!v->is_number_float()) invalido();
    // Rates and amounts of the settings, finite and within the widest field of the page.
    const double d = v->get<double>();
    if (!NumeroExterno::dentroDoLimite(d, NumeroExterno::kQuantidadeMaxima)) invalido();
    return d;
}

Json textoOuNulo(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }
Json horaOuNulo(const std::optional<QDateTime>& h) { return h ? Json(DbTime::toText(*h).toStdString()) : Json(nullptr); }
// A double is dumped with its fraction, 10 as 10.0, so the type check in numero() accepts what
// toJson() writes.
Json numeroOuNulo(const std::optional<double>& d) { return d ? Json(*d) : Json(nullptr); }

}  // namespace

// The keys come out in the order of these assignments, because ordered_json keeps insertion order.
// An unset situation is written as null, which fromJson() would refuse.
QByteArray ConfiguracaoFiscalContract::toJson() const
{
    const auto& r = record;
    Json j;
    j["id"] = textoOuNulo(r.base.id);
    j["dataHoraCriado"] = horaOuNulo(r.base.dataHoraCriado);
    j["dataHoraDeletado"] = horaOuNulo(r.base.dataHoraDeletado);
    j["idDispositivo"] = idDispositivo.toStdString();
    j["cstIcms"] = r.sitTribIcms ? Json(r.sitTribIcms->codigo.toStdString()) : Json(nullptr);
    j["pRedBcEfetIcms"] = numeroOuNulo(r.pRedBcEfetIcms);
    j["pAliqEfetIcms"] = numeroOuNulo(r.pAliqEfetIcms);
    j["cstPisCofins"] = r.sitTribPisCofins ? Json(r.sitTribPisCofins->codigo.toStdString()) : Json(nullptr);
    return QByteArray::fromStdString(j.dump());
}

ConfiguracaoFiscalContract ConfiguracaoFiscalContract::fromJson(const QByteArray& json)
{
    const Json j = JsonReader::parse(json);
    // A discarded value is how nlohmann marks a failed parse without exceptions; arrays and bare
    // values are refused here too, before any key is looked up.
    if (j.is_discarded() || !j.is_object()) invalido();
    ConfiguracaoFiscalContract c;
    c.record.base.id = texto(j, "id");
    c.record.base.dataHoraCriado = hora(j, "dataHoraCriado");
    c.record.base.dataHoraDeletado = hora(j, "dataHoraDeletado");
    c.record.base.dataHoraUltimaAlteracao = hora(j, "dataHoraUltimaAlteracao");
    // The device that changed the row is required.
    const std::optional<QString> dispositivo = texto(j, "idDispositivo");
    if (!dispositivo) invalido();
    c.idDispositivo = *dispositivo;
    // Both situations are required: a missing code fails as an unknown one, with the list's message.
    c.record.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(texto(j, "cstIcms").value_or(QString()));
    c.record.pRedBcEfetIcms = numero(j, "pRedBcEfetIcms");
    c.record.pAliqEfetIcms = numero(j, "pAliqEfetIcms");
    c.record.sitTribPisCofins = &SituacaoTributariaPisCofinsDto::getByCodigo(texto(j, "cstPisCofins").value_or(QString()));
    return c;
}
