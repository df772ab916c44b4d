/*
 * Describes the table of checkout-scale settings, whose column names must match those the
 * repository reads and writes. Among the columns listed here habilitada alone is NOT NULL; the
 * others accept null, so half-filled settings can be stored.
 */
#include "modules/administrativo/balanca_checkout_config/repositories/balanca_checkout_config_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& balancaCheckoutConfigTable()
{
    // Built once, on the first call, even if several threads arrive together. It lives until the
    // program ends, so callers may keep the returned reference.
    static const schema::Table table{
        QStringLiteral("balanca_checkout_config"),
        schema::withBase(QStringLiteral("balanca_checkout_config"),
                         {
                             {QStringLiteral("habilitada"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("modelo_balanca"), QStringLiteral("INTEGER"), {}},
                             {QStringLiteral("porta"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("baud_rate"), QStringLiteral("INTEGER"), {}},
                             {QStringLiteral("bits"), QStringLiteral("INTEGER"), {}},
                             {QStringLiteral("parity"), QStringLiteral("INTEGER"), {}},
                             {QStringLiteral("stop_bits"), QStringLiteral("INTEGER"), {}},
                             {QStringLiteral("sleep"), QStringLiteral("INTEGER"), {}},
                             {QStringLiteral("tempo_limite"), QStringLiteral("INTEGER"), {}},
                         }),
        {},
        {},
        {},
    };
    return table;
}
