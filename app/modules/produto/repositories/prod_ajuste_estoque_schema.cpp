/*
 * Defines the adjustment table and the two triggers that carry its quantities into
 * produto.qtd_estoque. An insert adds the whole signed quantity, and a later change of the
 * quantity adds only the difference, so the stock never has to be recomputed from the history.
 */
#include "modules/produto/repositories/prod_ajuste_estoque_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& prodAjusteEstoqueTable()
{
    static const schema::Table table{
        QStringLiteral("prod_ajuste_estoque"),
        schema::withBase(QStringLiteral("prod_ajuste_estoque"),
                         {
                             {QStringLiteral("id_produto"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE")},
                             {QStringLiteral("id_dispositivo"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000'")},
                             {QStringLiteral("qtd_ajuste"), QStringLiteral("DOUBLE"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("id_entrada"), QStringLiteral("TEXT"),
                              QStringLiteral("REFERENCES entrada(id_entrada) ON UPDATE CASCADE")},
                         }),
        {},
        // An entry's adjustments are read to reverse them.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prod_ajuste_estoque_id_entrada ON prod_ajuste_estoque (id_entrada)")},
        {},
    };
    return table;
}

// Neither statement says IF NOT EXISTS, so this must run once per database: creating a trigger
// that is already there fails. COALESCE makes a NULL stock count as 0; without it, NULL plus a
// quantity would stay NULL.
void createProdAjusteEstoqueTriggers(Batch& batch)
{
    // No centralised-base condition: downloaded adjustments move the local stock too.
    batch.add(QStringLiteral(
        "CREATE TRIGGER update_estoque_ajuste_estoque_insert AFTER INSERT ON prod_ajuste_estoque FOR EACH ROW BEGIN "
        "UPDATE produto SET qtd_estoque = COALESCE(qtd_estoque, 0) + NEW.qtd_ajuste WHERE id_produto = NEW.id_produto; END"));
    // Changing a quantity from 5 to 8 adds 3 to the stock, and from 5 to 2 takes 3 away. Writing
    // the same value again adds 0.
    batch.add(QStringLiteral(
        "CREATE TRIGGER update_estoque_ajuste_estoque_update AFTER UPDATE OF qtd_ajuste ON prod_ajuste_estoque FOR EACH ROW "
        "BEGIN UPDATE produto SET qtd_estoque = COALESCE(qtd_estoque, 0) + (NEW.qtd_ajuste - OLD.qtd_ajuste) "
        "WHERE id_produto = NEW.id_produto; END"));
}
