/*
 * Describes the dispositivo_cliente table once, as a schema object that other code reads by
 * reference, with the shared base columns added by schema::withBase.
 */
#include "modules/administrativo/base_centralizada/repositories/dispositivo_cliente_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& dispositivoClienteTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const schema::Table table{
        QStringLiteral("dispositivo_cliente"),
        schema::withBase(QStringLiteral("dispositivo_cliente"),
                         {
                             {QStringLiteral("codigo_dispositivo"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 1")},
                             {QStringLiteral("nome"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("id_dispositivo"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("numero_serie_nfce"), QStringLiteral("INTEGER"), {}},
                         }),
        {},
        {},
        {},
    };
    return table;
}
