/*
 * Asks for four switches in one SELECT without a FROM clause, so a single row comes back whose
 * columns are scalar subqueries over three settings tables, and turns that row into a struct of
 * booleans.
 */
#include "modules/produto/repositories/config_plataformas_produto.h"

#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

ConfigPlataformasProduto lerConfigPlataformasProduto()
{
    static const QString sql = QStringLiteral(
        "SELECT "
        "(SELECT ifood_habilitado = 1 AND TRIM(COALESCE(access_token, '')) <> '' FROM config_ifood "
        "WHERE data_hora_deletado IS NULL LIMIT 1) AS ifood, "
        "(SELECT catalogo_habilitado FROM config_catalogo WHERE data_hora_deletado IS NULL LIMIT 1) AS catalogo, "
        "(SELECT menu_digital_habilitado FROM config_catalogo WHERE data_hora_deletado IS NULL LIMIT 1) AS menu, "
        "(SELECT habilitado_balanca_etiquetadora FROM config_balanca_etiquetadora WHERE data_hora_deletado IS NULL LIMIT 1) "
        "AS balanca");
    const auto rows = SQFLiteHelper::getDb()->query(sql);
    ConfigPlataformasProduto c;
    if (rows.empty()) return c;
    const auto& r = rows.front();
    // A subquery that finds no live row yields NULL, which converts to 0, so its flag stays false;
    // only the exact value 1 turns a flag on.
    auto um = [&](const char* coluna) { return r.value(QString::fromLatin1(coluna)).toLongLong() == 1; };
    c.iFoodConfigurado = um("ifood");
    c.catalogoOnlineHabilitado = um("catalogo");
    c.menuDigitalHabilitado = um("menu");
    c.balancaEtiquetadoraHabilitada = um("balanca");
    return c;
}
