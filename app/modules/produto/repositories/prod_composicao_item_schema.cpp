#include "modules/produto/repositories/prod_composicao_item_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& prodComposicaoItemTable()
{
    static const schema::Table table{
        QStringLiteral("prod_composicao_item"),
        schema::withBase(QStringLiteral("prod_composicao_item"),
                         {
                             {QStringLiteral("id_produto_composto"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE")},
                             {QStringLiteral("id_produto_item"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE")},
                             {QStringLiteral("qtd"), QStringLiteral("DOUBLE"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("id_topping_pizza_ifood"), QStringLiteral("TEXT"), {}},
                         }),
        {},
        {},
        {},
    };
    return table;
}

void createProdComposicaoItemTriggers(Batch& batch)
{
    // The two cascades run whatever the centralised base says.
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_composicao_item_delete_produto_composto "
        "AFTER UPDATE OF data_hora_deletado, tipo_produto_composicao ON produto FOR EACH ROW "
        "WHEN NEW.data_hora_deletado IS NOT NULL OR NEW.tipo_produto_composicao = 1 BEGIN "
        "UPDATE prod_composicao_item SET data_hora_deletado = datetime('now', 'localtime') "
        "WHERE id_produto_composto = NEW.id_produto AND data_hora_deletado IS NULL; END"));
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_composicao_item_delete_produto_item AFTER UPDATE OF data_hora_deletado ON produto FOR EACH ROW "
        "WHEN NEW.data_hora_deletado IS NOT NULL BEGIN "
        "UPDATE prod_composicao_item SET data_hora_deletado = datetime('now', 'localtime') "
        "WHERE id_produto_item = NEW.id_produto AND data_hora_deletado IS NULL; END"));
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_composicao_item_insert BEFORE INSERT ON prod_composicao_item FOR EACH ROW "
        "WHEN NOT EXISTS (SELECT 1 FROM base_centralizada WHERE ativada = 1) "
        "AND EXISTS (SELECT 1 FROM prod_composicao_item WHERE data_hora_deletado IS NULL "
        "AND id_produto_item = NEW.id_produto_composto) "
        "BEGIN SELECT RAISE(ABORT, 'Já existe um multissabor utilizando este produto.'); END"));
}
