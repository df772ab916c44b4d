/*
 * Describes table sincronizacao_ifood once, in a static built on the first call and returned by
 * reference. AUTOINCREMENT does not reuse the keys of deleted rows, so key order stays insertion
 * order after deletions.
 */
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& sincronizacaoIFoodTable()
{
    static const schema::Table table{
        QStringLiteral("sincronizacao_ifood"),
        {
            {QStringLiteral("id_sincronizacao_ifood"), QStringLiteral("INTEGER"), QStringLiteral("PRIMARY KEY AUTOINCREMENT NOT NULL")},
            {QStringLiteral("nome_entidade"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
            {QStringLiteral("id_entidade"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
        },
        {},
        {},
        {},
    };
    return table;
}
