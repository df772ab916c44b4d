/*
 * Builds the definition of the item transfer table, whose two foreign keys follow a changed sale
 * or item id through ON UPDATE CASCADE.
 */
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/repositories/venda_item_transferencia_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& vendaItemTransferenciaTable()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for callers that hold on to it.
    static const schema::Table table{
        "venda_item_transferencia",
        schema::withBase(
            "venda_item_transferencia",
            {
                {"id_venda_original", "TEXT", "NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE"},
                {"id_venda_item", "TEXT", "NOT NULL REFERENCES venda_item(id_venda_item) ON UPDATE CASCADE"},
                {"data_hora_abertura_venda_original", "TEXT", "NOT NULL"},
                {"qtd", "REAL", "NOT NULL"},
                {"operacao", "INTEGER", "NOT NULL"},
            }
        ),
        // The sale query joins the items on this column.
        {},
        {"CREATE INDEX idx_venda_item_transferencia_id_venda_item ON venda_item_transferencia (id_venda_item);"},
        {}};
    return table;
}
