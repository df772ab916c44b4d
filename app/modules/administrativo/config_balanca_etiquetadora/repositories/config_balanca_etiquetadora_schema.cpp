/*
 * Describes the local table for the label-scale settings: four columns of its own beside those
 * `schema::withBase` supplies.
 */
#include "modules/administrativo/config_balanca_etiquetadora/repositories/config_balanca_etiquetadora_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& configBalancaEtiquetadoraTable()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // returned reference.
    static const schema::Table table{
        "config_balanca_etiquetadora",
        schema::withBase(
            "config_balanca_etiquetadora",
            {
                // INT, as other installations declare it.
                {"casas_decimais", "INT", "NOT NULL"},
                {"habilitado_balanca_etiquetadora", "INTEGER", "NOT NULL DEFAULT 0"},
                {"modo_utilizacao", "INTEGER", "NOT NULL"},
                {"modelo_balanca_etiquetadora", "INTEGER", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}
