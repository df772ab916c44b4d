/*
 * Defines the table behind the settings: the shared base columns added by withBase plus five of
 * its own. The booleans and the kind are integers, the limit is a REAL, and each of the five is
 * NOT NULL with default 0.
 */
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& configMesasComandasTable()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // returned reference. The column names must match those in the repository's toMap and fromMap.
    static const schema::Table table{
        QStringLiteral("config_mesas_comandas"),
        schema::withBase(QStringLiteral("config_mesas_comandas"),
                         {
                             {QStringLiteral("habilitado"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("tipo_atendimento"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("pedir_localizacao"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("limite_consumo_habilitado"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("limite_consumo_valor"), QStringLiteral("REAL"), QStringLiteral("NOT NULL DEFAULT 0")},
                         }),
        {},
        {},
        {},
    };
    return table;
}
