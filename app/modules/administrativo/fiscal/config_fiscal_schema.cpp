/*
 * Defines the table of default fiscal settings with its first row, and a trigger that guards later
 * updates of it. The trigger also reads the produto table, which must exist when it fires.
 */
#include "modules/administrativo/fiscal/config_fiscal_schema.h"

#include "shared/sqflite/db_time.h"
#include "shared/utils/uuid_generator.h"

const schema::Table& configFiscalTable()
{
    static const schema::Table table{
        "config_fiscal",
        schema::withBase("config_fiscal",
                         {
                             {"cst_icms", "TEXT", "NOT NULL"},
                             {"p_red_bc_efet_icms", "REAL", {}},
                             {"p_aliq_efet_icms", "REAL", {}},
                             {"cst_pis_cofins", "TEXT", "NOT NULL"},
                         }),
        {},
        {},
        [](Batch& b) {
            // Both tax codes are NOT NULL without a default, so they must be given here; the two
            // rate columns stay null.
            b.add(QStringLiteral("INSERT INTO config_fiscal (id_config_fiscal, data_hora_criado, cst_icms, cst_pis_cofins) "
                                 "VALUES (?, ?, ?, ?)"),
                  {UuidGenerator::v1(), DbTime::nowText(), QStringLiteral("500"), QStringLiteral("99")});
        }};
    return table;
}

// Fires on updates only, so the initial row may hold 500. An update leaving 500 on a live row
// aborts if one undeleted own-production product has no cst_icms of its own; without such a
// product, WHERE EXISTS yields no row and RAISE is not reached.
void createConfigFiscalTriggers(Batch& batch)
{
    // Own production cannot take CSOSN 500 from the defaults.
    batch.add(QStringLiteral(
        "CREATE TRIGGER config_fiscal_cst_icms_update_validate BEFORE UPDATE ON config_fiscal "
        "WHEN new.cst_icms = '500' AND new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'O CSOSN 500 não pode ser utilizado para produção própria!\n"
        "Revise os produtos que estão marcados como \"Produção própria\" e utilizam a configuração fiscal padrão.') "
        "WHERE EXISTS (SELECT 1 FROM produto WHERE produto.producao_propria = 1 AND produto.data_hora_deletado IS NULL "
        "AND produto.cst_icms IS NULL); END"));
}
