#include <nlohmann/json.hpp>

#include "modules/administrativo/financeiro_config/dtos/financeiro_config_dto.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "utilvano/utils/json_reader.h"

namespace {

const nlohmann::json* campoContrato(const nlohmann::json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<QDateTime> horaContrato(const nlohmann::json& j, const char* key)
{
    const nlohmann::json* v = campoContrato(j, key);
    if (!v || !v->is_string()) return std::nullopt;
    return DbTime::parse(QString::fromStdString(v->get<std::string>()));
}

}  // namespace

FinanceiroConfigContract FinanceiroConfigContract::fromJson(const QByteArray& json)
{
    const nlohmann::json j = JsonReader::parsePlain(json);
    if (!j.is_object()) throw AppException(QStringLiteral("Configurações financeiras inválidas."));
    const nlohmann::json* dispositivo = campoContrato(j, "idDispositivo");
    if (!dispositivo || !dispositivo->is_string())
        throw AppException(QStringLiteral("Configurações financeiras sem o dispositivo que as alterou."));
    try {
        FinanceiroConfigContract c;
        c.idDispositivo = QString::fromStdString(dispositivo->get<std::string>());
        if (const auto* id = campoContrato(j, "id")) c.record.base.id = QString::fromStdString(id->get<std::string>());
        c.record.base.dataHoraCriado = horaContrato(j, "dataHoraCriado");
        c.record.base.dataHoraDeletado = horaContrato(j, "dataHoraDeletado");
        c.record.base.dataHoraUltimaAlteracao = horaContrato(j, "dataHoraUltimaAlteracao");
        const auto* tipo = campoContrato(j, "tipoJuros");
        c.record.tipoJuros = TipoJuros::getByValue(tipo ? tipo->get<int>() : 0);
        if (const auto* v = campoContrato(j, "jurosPercentual")) c.record.jurosPercentual = v->get<double>();
        if (const auto* v = campoContrato(j, "multaPercentual")) c.record.multaPercentual = v->get<double>();
        if (const auto* v = campoContrato(j, "carencia")) c.record.carencia = v->get<int>();
        return c;
    } catch (const nlohmann::json::exception&) {
        throw AppException(QStringLiteral("Configurações financeiras inválidas."));
    }
}
