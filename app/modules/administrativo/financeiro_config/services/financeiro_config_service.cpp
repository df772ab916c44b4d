#include "modules/administrativo/financeiro_config/services/financeiro_config_service.h"

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"

FinanceiroConfigDto FinanceiroConfigService::get()
{
    const auto rows = SQFLiteHelper::getDb()->query(
        QStringLiteral("SELECT * FROM financeiro_config WHERE data_hora_deletado IS NULL ORDER BY data_hora_criado LIMIT 1"));
    if (rows.empty()) throw AppException(QStringLiteral("Configurações financeiras não encontradas."));
    const Row& r = rows.front();
    FinanceiroConfigDto d;
    d.base.id = r.optText(u"id_financeiro_config");
    d.base.dataHoraCriado = DbTime::fromVariant(r.value(u"data_hora_criado"));
    d.base.dataHoraUltimaAlteracao = DbTime::fromVariant(r.value(u"data_hora_ultima_alteracao"));
    d.tipoJuros = TipoJuros::getByValue(r.integer(u"tipo_juros")).value_or(EnumTipoJuros::simples);
    d.jurosPercentual = r.real(u"juros_percentual");
    d.multaPercentual = r.real(u"multa_percentual");
    d.carencia = static_cast<int>(r.integer(u"carencia"));
    return d;
}
