/*
 * Describes the add-on table, whose rows belong to a sale item and may point to the catalogue
 * group they came from. The description, price and limits are stored in the row itself, so reading
 * an old sale does not depend on the current catalogue.
 */
#include "modules/pdv/submodules/venda/repositories/venda_item_complemento_item_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& vendaItemComplementoItemTable()
{
    // Only id_venda_item is mandatory among these columns. Neither reference has an ON DELETE
    // action, so with foreign keys enforced SQLite refuses to remove an item row that still has
    // add-ons.
    static const schema::Table table{
        QStringLiteral("venda_item_complemento_item"),
        schema::withBase(QStringLiteral("venda_item_complemento_item"),
                         {
                             {QStringLiteral("id_venda_item"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES venda_item(id_venda_item) ON UPDATE CASCADE")},
                             {QStringLiteral("id_prod_complemento"), QStringLiteral("TEXT"),
                              QStringLiteral("REFERENCES prod_complemento(id_prod_complemento) ON UPDATE CASCADE")},
                             {QStringLiteral("descricao"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("preco"), QStringLiteral("REAL"), {}},
                             {QStringLiteral("descricao_complemento"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("limite_minimo_complemento"), QStringLiteral("DOUBLE"), {}},
                             {QStringLiteral("limite_maximo_complemento"), QStringLiteral("DOUBLE"), {}},
                         }),
        {},
        {QStringLiteral("CREATE INDEX idx_venda_item_complemento_item_id_venda_item "
                        "ON venda_item_complemento_item (id_venda_item)")},
        {},
    };
    return table;
}
