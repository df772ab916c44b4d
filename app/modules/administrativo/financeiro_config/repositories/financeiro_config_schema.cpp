/*
 * Defines the settings table and the row it starts with, both as one shared description. The
 * repository uses it to create the table, and its column names must match those the repository
 * reads and writes.
 */
#include "modules/administrativo/financeiro_config/repositories/financeiro_config_schema.h"

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/table_schema.h"
#include "shared/utils/uuid_generator.h"

const schema::Table& financeiroConfigTable()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const schema::Table table{
        QStringLiteral("financeiro_config"),
        schema::withBase(QStringLiteral("financeiro_config"),
                         {
                             {QStringLiteral("tipo_juros"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("juros_percentual"), QStringLiteral("REAL"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("multa_percentual"), QStringLiteral("REAL"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("carencia"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                         }),
        {},
        {},
        [](Batch& batch) {
            // Only the key and creation time are given; the four settings columns take their
            // DEFAULT 0.
            batch.add(QStringLiteral("INSERT INTO financeiro_config (id_financeiro_config, data_hora_criado) VALUES (?, ?)"),
                      {UuidGenerator::v1(), DbTime::nowText()});
        },
    };
    return table;
}
