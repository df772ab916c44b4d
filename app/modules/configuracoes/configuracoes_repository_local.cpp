/*
 * Finds out which settings areas are switched on with one query that returns a single row, one
 * column per area. getResumo reads each column by its SQL alias, so a renamed alias must change in
 * both places. soUm turns each value into a flag and lets only the integer 1 count as on.
 */
#include "modules/configuracoes/configuracoes_repository_local.h"

#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// One scalar subquery per table over its live rows: an empty table gives NULL instead of no
// row, and a deleted row never stands in for the live one.
const QString& sqlResumo()
{
    // The EXISTS columns need just one live row, whatever it holds. In the pix column, IS gives 0
    // or 1 even for NULL, so a NULL caixa_habilitado with catalogo_habilitado 1 gives 0 OR 1,
    // which is 1; a plain comparison could yield NULL instead.
    static const QString sql = QStringLiteral(
        "SELECT "
        "(SELECT ativada FROM base_centralizada WHERE data_hora_deletado IS NULL LIMIT 1) AS sincronizacao_habilitada, "
        "(SELECT nfc_habilitada FROM config_nfe WHERE data_hora_deletado IS NULL LIMIT 1) AS nfce_habilitada, "
        "EXISTS (SELECT 1 FROM config_pagamento_integrado_pos WHERE data_hora_deletado IS NULL) AS pagamento_integrado_habilitado, "
        "EXISTS (SELECT 1 FROM config_ordem_pagamento_pos WHERE data_hora_deletado IS NULL) AS ordem_pagamento_habilitado, "
        "(SELECT caixa_habilitado IS 1 OR catalogo_habilitado IS 1 FROM config_pix WHERE data_hora_deletado IS NULL LIMIT 1) "
        "AS pix_habilitado, "
        "(SELECT catalogo_habilitado FROM config_catalogo WHERE data_hora_deletado IS NULL LIMIT 1) AS catalogo_online_habilitado, "
        "(SELECT menu_digital_habilitado FROM config_catalogo WHERE data_hora_deletado IS NULL LIMIT 1) AS menu_digital_habilitado, "
        "(SELECT ifood_habilitado FROM config_ifood WHERE data_hora_deletado IS NULL LIMIT 1) AS ifood_habilitado, "
        "(SELECT habilitado FROM config_mesas_comandas WHERE data_hora_deletado IS NULL LIMIT 1) AS mesas_comandas_habilitado, "
        "(SELECT impressora_habilitada FROM impressora_config WHERE data_hora_deletado IS NULL LIMIT 1) AS impressora_habilitada, "
        "(SELECT habilitada FROM balanca_checkout_config WHERE data_hora_deletado IS NULL LIMIT 1) "
        "AS balanca_checkout_config_habilitado, "
        "(SELECT habilitado_balanca_etiquetadora FROM config_balanca_etiquetadora WHERE data_hora_deletado IS NULL LIMIT 1) "
        "AS config_balanca_etiquetadora_habilitado");
    return sql;
}

// The type is tested before the value because toLongLong would also convert the text "1" or the
// real 1.0. Those give false here, as do NULL and 2.
bool soUm(const QVariant& v)
{
    const int tipo = v.metaType().id();
    return (tipo == QMetaType::LongLong || tipo == QMetaType::Int) && v.toLongLong() == 1;
}

}  // namespace

ConfiguracoesResumoDto ConfiguracoesRepositoryLocal::getResumo()
{
    // The database is asked afresh on every call; nothing is cached.
    const auto rows = SQFLiteHelper::getDb()->query(sqlResumo());
    ConfiguracoesResumoDto r;
    // The outer SELECT has no FROM, so one row is expected even when all the tables are empty.
    // This test keeps front() from being called on an empty result, and then every flag stays
    // false.
    if (rows.empty()) return r;
    const auto& l = rows.front();
    r.sincronizacaoHabilitada = soUm(l.value(QStringLiteral("sincronizacao_habilitada")));
    r.nfceHabilitada = soUm(l.value(QStringLiteral("nfce_habilitada")));
    r.pagamentoIntegradoHabilitado = soUm(l.value(QStringLiteral("pagamento_integrado_habilitado")));
    r.ordemPagamentoHabilitado = soUm(l.value(QStringLiteral("ordem_pagamento_habilitado")));
    r.pixHabilitado = soUm(l.value(QStringLiteral("pix_habilitado")));
    r.catalogoOnlineHabilitado = soUm(l.value(QStringLiteral("catalogo_online_habilitado")));
    r.menuDigitalHabilitado = soUm(l.value(QStringLiteral("menu_digital_habilitado")));
    r.ifoodHabilitado = soUm(l.value(QStringLiteral("ifood_habilitado")));
    r.mesasComandasHabilitado = soUm(l.value(QStringLiteral("mesas_comandas_habilitado")));
    r.impressoraHabilitada = soUm(l.value(QStringLiteral("impressora_habilitada")));
    r.balancaCheckoutConfigHabilitado = soUm(l.value(QStringLiteral("balanca_checkout_config_habilitado")));
    r.configBalancaEtiquetadoraHabilitado = soUm(l.value(QStringLiteral("config_balanca_etiquetadora_habilitado")));
    return r;
}
