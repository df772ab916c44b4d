#include "modules/administrativo/dfe_config/repositories/dfe_config_schema.h"

#include "shared/sqflite/table_schema.h"

// No seed row: the service creates the row on its first read.
const schema::Table& dfeConfigTable()
{
    static const schema::Table table{
        "config_dfe",
        schema::withBase(
            "config_dfe",
            {
                {"ult_nsu", "INTEGER", "NOT NULL DEFAULT 0"},
                {"max_nsu", "INTEGER", "NOT NULL DEFAULT 0"},
                {"data_hora_proxima_consulta", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}
