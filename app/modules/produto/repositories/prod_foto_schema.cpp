/*
 * Defines the prod_foto table, built once on first use, and the trigger that empties a deleted
 * product's photos.
 */
#include "modules/produto/repositories/prod_foto_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& prodFotoTable()
{
    static const schema::Table table{
        QStringLiteral("prod_foto"),
        schema::withBase(QStringLiteral("prod_foto"),
                         {
                             {QStringLiteral("id_produto"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE")},
                             {QStringLiteral("foto"), QStringLiteral("BLOB"), {}},
                             {QStringLiteral("principal"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
                         }),
        {},
        {},
        {},
    };
    return table;
}

void createProdFotoTriggers(Batch& batch)
{
    // Repeats in SQL what deleting a single photo does, because a product's deletion reaches the
    // photos only through this trigger. Photos already deleted are skipped and keep their time.
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_foto_delete AFTER UPDATE OF data_hora_deletado ON produto FOR EACH ROW "
        "WHEN NEW.data_hora_deletado IS NOT NULL BEGIN "
        "UPDATE prod_foto SET data_hora_deletado = datetime('now', 'localtime'), foto = NULL "
        "WHERE id_produto = NEW.id_produto AND data_hora_deletado IS NULL; END"));
}
