/*
 * Reads and writes the JSON form of the financial settings exchanged with the centralised base.
 * Reading checks each field's type and range before it enters the record and reports bad content
 * as an AppException, so callers need not know the JSON library. Small helpers treat an absent key
 * and an explicit null alike, which lets the record's defaults stand for optional charges.
 */
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "modules/administrativo/financeiro_config/dtos/financeiro_config_dto.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "utilvano/utils/json_reader.h"

namespace {

// The pointer refers into j, so it is valid only while that document lives and is unchanged.
const nlohmann::json* campoContrato(const nlohmann::json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

[[noreturn]] void invalido() { throw AppException(QStringLiteral("Configurações financeiras inválidas.")); }

// Absent or null is none; anything else must be one of our times.
std::optional<QDateTime> horaContrato(const nlohmann::json& j, const char* key)
{
    const nlohmann::json* v = campoContrato(j, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) invalido();
    const auto hora = DbTime::parse(QString::fromStdString(v->get<std::string>()));
    if (!hora) invalido();
    return hora;
}

// The bound the settings page itself gives a percentage.
constexpr double kPercentualMaximo = 999'999'999'999.0;

double percentualContrato(const nlohmann::json& v)
{
    if (!v.is_number()) invalido();
    const double p = v.get<double>();
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    if (!(p >= 0 && p <= kPercentualMaximo)) invalido();
    return p;
}

// A whole number within [minimo, maximo]; 1.0 is whole, 1.9 is not.
int inteiroContrato(const nlohmann::json& v, int minimo, int maximo)
{
    if (!v.is_number()) invalido();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The range test comes first because casting an out-of-range double to an integer is
        // undefined. Then 1.9 truncates to 1, differs from 1.9 and is refused, while 1.0 passes.
        if (!(d >= minimo && d <= maximo) || d != static_cast<double>(static_cast<long long>(d))) invalido();
        return static_cast<int>(d);
    }
    if (v.is_number_unsigned()) {
        // The comparison stays unsigned because a huge value read as signed could wrap to a
        // negative one. minimo is not tested here: both callers pass 0, and an unsigned number
        // can't be below that.
        if (v.get<std::uint64_t>() > std::uint64_t(maximo)) invalido();
        return static_cast<int>(v.get<std::uint64_t>());
    }
    // The parser stores negative whole numbers as signed, so they arrive here and fail a minimo of
    // 0.
    const std::int64_t i = v.get<std::int64_t>();
    if (i < minimo || i > maximo) invalido();
    return static_cast<int>(i);
}

}  // namespace

FinanceiroConfigContract FinanceiroConfigContract::fromJson(const QByteArray& json)
{
    const nlohmann::json j = JsonReader::parsePlain(json);
    if (!j.is_object()) throw AppException(QStringLiteral("Configurações financeiras inválidas."));
    const nlohmann::json* dispositivo = campoContrato(j, "idDispositivo");
    // Tested apart from the other fields so that a missing device gets its own message.
    if (!dispositivo || !dispositivo->is_string())
        throw AppException(QStringLiteral("Configurações financeiras sem o dispositivo que as alterou."));
    try {
        FinanceiroConfigContract c;
        c.idDispositivo = QString::fromStdString(dispositivo->get<std::string>());
        // A non-string id makes get throw a JSON exception, which the catch below turns into the
        // general message.
        if (const auto* id = campoContrato(j, "id")) c.record.base.id = QString::fromStdString(id->get<std::string>());
        c.record.base.dataHoraCriado = horaContrato(j, "dataHoraCriado");
        c.record.base.dataHoraDeletado = horaContrato(j, "dataHoraDeletado");
        c.record.base.dataHoraUltimaAlteracao = horaContrato(j, "dataHoraUltimaAlteracao");
        const auto* tipo = campoContrato(j, "tipoJuros");
        // A missing kind counts as code 0, simple interest. A code such as 2 passes the range
        // check but matches no type, so the next line refuses it.
        c.record.tipoJuros = TipoJuros::getByValue(tipo ? inteiroContrato(*tipo, 0, std::numeric_limits<int>::max()) : 0);
        if (tipo && !c.record.tipoJuros) invalido();
        if (const auto* v = campoContrato(j, "jurosPercentual")) c.record.jurosPercentual = percentualContrato(*v);
        if (const auto* v = campoContrato(j, "multaPercentual")) c.record.multaPercentual = percentualContrato(*v);
        if (const auto* v = campoContrato(j, "carencia")) c.record.carencia = inteiroContrato(*v, 0, std::numeric_limits<int>::max());
        return c;
    } catch (const nlohmann::json::exception&) {
        throw AppException(QStringLiteral("Configurações financeiras inválidas."));
    }
}

QByteArray FinanceiroConfigContract::toJson() const
{
    using Json = nlohmann::ordered_json;
    // An empty time becomes JSON null, which horaContrato reads back as none.
    const auto hora = [](const std::optional<QDateTime>& h) { return h ? Json(DbTime::toText(*h).toStdString()) : Json(); };
    Json j = Json::object();
    // ordered_json keeps the keys in the order they are assigned. The last-change time is read by
    // fromJson but is not written here.
    j["id"] = record.base.id ? Json(record.base.id->toStdString()) : Json();
    j["dataHoraCriado"] = hora(record.base.dataHoraCriado);
    j["dataHoraDeletado"] = hora(record.base.dataHoraDeletado);
    j["idDispositivo"] = idDispositivo.toStdString();
    j["tipoJuros"] = record.tipoJuros ? Json(TipoJuros::value(*record.tipoJuros)) : Json();
    // Always in floating form, as the other reals of the contracts.
    j["jurosPercentual"] = double(record.jurosPercentual);
    // The double type makes a whole value print as 2.0, not 2.
    j["multaPercentual"] = double(record.multaPercentual);
    j["carencia"] = record.carencia;
    return QByteArray::fromStdString(j.dump());
}
