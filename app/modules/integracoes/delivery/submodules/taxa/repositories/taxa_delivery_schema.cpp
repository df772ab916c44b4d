/*
 * Describes the fee table, adding a required name and a value to the shared base columns.
 */
#include "modules/integracoes/delivery/submodules/taxa/repositories/taxa_delivery_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& taxaDeliveryTable()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const schema::Table table{
        QStringLiteral("taxa_delivery"),
        schema::withBase(QStringLiteral("taxa_delivery"),
                         {
                             {QStringLiteral("nome"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("valor"), QStringLiteral("REAL"), QStringLiteral("NOT NULL DEFAULT 0")},
                         }),
        {},
        {},
        {},
    };
    return table;
}
