/*
 * Describes the table that stores service fees, adding its own columns to those of
 * schema::withBase. The nome and tipo columns have no default, so an insert must supply both.
 */
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& taxaServicoTable()
{
    // Built once, on the first call; later calls return the same object.
    static const schema::Table table{
        "taxa_servico",
        schema::withBase(
            "taxa_servico",
            {
                {"nome", "TEXT", "NOT NULL"},
                {"tipo", "INTEGER", "NOT NULL"},
                {"valor", "REAL", "NOT NULL DEFAULT 0"},
                {"obrigatoria", "INTEGER", "NOT NULL DEFAULT 0"},
                {"gorjeta", "INTEGER", "NOT NULL DEFAULT 0"},
            }
        ),
        {},
        {},
        {}};
    return table;
}
