#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& balancoEstoqueTable()
{
    static const schema::Table table{
        "balanco_estoque",
        schema::withBase(
            "balanco_estoque",
            {
                {"status", "INTEGER", "NOT NULL"},
                // JSON array of {"id", "descricao"}; "[]" for all groups.
                {"grupos", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}

const schema::Table& balancoEstoqueItemTable()
{
    static const schema::Table table{
        "balanco_estoque_item",
        schema::withBase(
            "balanco_estoque_item",
            {
                {"qtd_estoque", "REAL", "NOT NULL"},
                {"estoque_anterior", "REAL", "NOT NULL"},
                {"id_produto", "TEXT", "NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE"},
                {"id_balanco_estoque",
                 "TEXT",
                 "NOT NULL REFERENCES balanco_estoque(id_balanco_estoque) ON UPDATE CASCADE"},
            }
        ),
        {},
        // A count's items are read by count: without it each count's read scans every item of
        // every count, or hangs on the planner building an index of its own each time.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_balanco_estoque_item_id_balanco_estoque ON balanco_estoque_item "
                        "(id_balanco_estoque)")},
        {}};
    return table;
}

// The check reads the stored row, before the update: the update that finishes a pending count
// passes, every later change or deletion of it is refused. Items are written only through
// their count, whose row goes first, so a refusal rolls them back too.
void createBalancoEstoqueTriggers(Batch& batch)
{
    batch.add(
        "CREATE TRIGGER balanco_estoque_update_validate BEFORE UPDATE ON balanco_estoque "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Não é possível alterar um balanço de estoque finalizado.') "
        "WHERE EXISTS (SELECT 1 FROM balanco_estoque WHERE balanco_estoque.data_hora_deletado IS NULL "
        "AND balanco_estoque.status = 1 AND balanco_estoque.id_balanco_estoque = new.id_balanco_estoque); "
        "END"
    );
    batch.add(
        "CREATE TRIGGER balanco_estoque_delete_validate BEFORE UPDATE ON balanco_estoque "
        "WHEN new.data_hora_deletado IS NOT NULL BEGIN "
        "SELECT RAISE(ABORT, 'Não é possível excluir um balanço de estoque finalizado.') "
        "WHERE EXISTS (SELECT 1 FROM balanco_estoque WHERE balanco_estoque.data_hora_deletado IS NULL "
        "AND balanco_estoque.status = 1 AND balanco_estoque.id_balanco_estoque = new.id_balanco_estoque); "
        "END"
    );
}
