/*
 * Defines the tab number table: the base columns plus a mandatory integer without a default.
 */
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& comandaConfigTable()
{
    // Created on first use and shared by later calls, so the returned reference stays valid.
    static const schema::Table table{
        QStringLiteral("comanda_config"),
        schema::withBase(QStringLiteral("comanda_config"),
                         {
                             {QStringLiteral("numero"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                         }),
        {},
        {},
        {},
    };
    return table;
}
