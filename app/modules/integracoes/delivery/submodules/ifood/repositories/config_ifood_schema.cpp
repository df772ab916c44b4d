/*
 * Defines the config_ifood table as data, with the settings columns passed through
 * schema::withBase. ConfiguracaoIFoodRepositoryLocal creates the table from it and repeats these
 * column names as literals, so a column renamed or added here needs the same change in its toMap
 * and fromMap. The NOT NULL on both tokens backs the check that validate makes on the record.
 */
#include "modules/integracoes/delivery/submodules/ifood/repositories/config_ifood_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& configIFoodTable()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference; C++ guards this initialisation against concurrent first calls.
    static const schema::Table table{
        QStringLiteral("config_ifood"),
        schema::withBase(QStringLiteral("config_ifood"),
                         {
                             {QStringLiteral("aceitar_pedido_automaticamente"), QStringLiteral("INTEGER"), {}},
                             {QStringLiteral("access_token"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("refresh_token"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("merchant_id"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("catalog_id"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("ifood_habilitado"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 1")},
                             {QStringLiteral("id_dispositivo_polling"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000'")},
                             {QStringLiteral("aviso_sonoro"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("aviso_sonoro_continuo"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("notificacao_habilitada"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                         }),
        {},
        {},
        {},
    };
    return table;
}
