/*
 * Describes the settings table: the columns added by schema::withBase plus the enabled flag, token
 * and payment methods. The definition is built on the first call, and later calls return the same
 * object.
 */
#include "modules/administrativo/config_conta_digital/repositories/conta_digital_config_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& contaDigitalConfigTable()
{
    static const schema::Table table{
        "config_conta_digital",
        schema::withBase(
            "config_conta_digital",
            {
                {"habilitado", "INTEGER", "NOT NULL DEFAULT 0"},
                // Stored encrypted by the repository.
                {"token", "TEXT", "NOT NULL"},
                {"catalogo_formas_pagamento", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}
