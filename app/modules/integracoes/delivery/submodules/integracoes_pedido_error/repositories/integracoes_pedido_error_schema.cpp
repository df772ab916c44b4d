/*
 * Defines table integracoes_pedido_error and the trigger that guards its inserts. The four columns
 * listed are the table's own; withBase supplies the shared ones, among them the data_hora_deletado
 * that the trigger reads.
 */
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& integracoesPedidoErrorTable()
{
    static const schema::Table table{
        QStringLiteral("integracoes_pedido_error"),
        schema::withBase(QStringLiteral("integracoes_pedido_error"),
                         {
                             {QStringLiteral("id_pedido"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("integrador"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("json"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("error"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                         }),
        {},
        {},
        {},
    };
    return table;
}

void createIntegracoesPedidoErrorTriggers(Batch& batch)
{
    // The rule counts live rows only, so a plain UNIQUE on the two columns would be too strict:
    // once order "77" of an origin is soft-deleted, it can be logged again. ABORT undoes the
    // failing INSERT but leaves the transaction open. The table must exist before this statement
    // runs.
    batch.add(QStringLiteral(
        "CREATE TRIGGER integracoes_pedido_error_insert_validate BEFORE INSERT ON integracoes_pedido_error FOR EACH ROW "
        "WHEN EXISTS (SELECT 1 FROM integracoes_pedido_error WHERE id_pedido = NEW.id_pedido "
        "AND integrador = NEW.integrador AND data_hora_deletado IS NULL) "
        "BEGIN SELECT RAISE(ABORT, 'Já existe um pedido cadastrado com este id.'); END"));
}
