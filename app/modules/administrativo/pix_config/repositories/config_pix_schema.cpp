/*
 * Describes the columns of config_pix, which the repository uses to create the table. The texts
 * may be NULL and the switches default to 0, but the key type is NOT NULL without a default, so an
 * insert has to supply it.
 */
#include "modules/administrativo/pix_config/repositories/config_pix_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& configPixTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const schema::Table table{
        QStringLiteral("config_pix"),
        schema::withBase(QStringLiteral("config_pix"),
                         {
                             {QStringLiteral("chave_pix"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("cidade"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("titular_conta"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("descricao"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("caixa_habilitado"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("catalogo_habilitado"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("tipo_chave"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                         }),
        {},
        {},
        {},
    };
    return table;
}
