/*
 * Describes the config_dispositivo table as one shared schema object: its columns, plus a callback
 * that queues the insert of the settings row.
 */
#include "modules/administrativo/config_dispositivo/repositories/config_dispositivo_schema.h"

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/table_schema.h"
#include "shared/utils/uuid_generator.h"

// The common columns in this table's own order, the creation time required. Every database
// holds exactly one row.
const schema::Table& configDispositivoTable()
{
    // Built once, on the first call, so later callers get a reference to the same object.
    static const schema::Table table{
        "config_dispositivo",
        {
            {"id_config_dispositivo", "TEXT", "PRIMARY KEY NOT NULL"},
            {"data_hora_criado", "TEXT", "NOT NULL"},
            {"data_hora_ultima_alteracao", "TEXT", {}},
            {"data_hora_deletado", "TEXT", {}},
            {"manter_tela_sempre_ativa", "INTEGER", "NOT NULL DEFAULT 0"},
        },
        {},
        {},
        [](Batch& batch) {
            // The id and creation time are bound here because both columns are NOT NULL without a
            // default; the two dates left out start as NULL.
            batch.add(
                "INSERT INTO config_dispositivo (id_config_dispositivo, data_hora_criado, "
                "manter_tela_sempre_ativa) VALUES (?, ?, ?)",
                {UuidGenerator::v1(), DbTime::nowText(), 0}
            );
        }};
    return table;
}
