/*
 * Describes the mesa_config table once, as the base columns plus a number, a blocked flag and a
 * version, for creating it in a batch.
 */
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& mesaConfigTable()
{
    // Built on the first call and kept until the program ends, so returned references stay valid.
    static const schema::Table table{
        QStringLiteral("mesa_config"),
        schema::withBase(QStringLiteral("mesa_config"),
                         {
                             {QStringLiteral("numero"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("bloqueada"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("versao"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 1")},
                         }),
        {},
        {},
        {},
    };
    return table;
}
