/*
 * Describes the SQLite tables for stock entries and their items. Each function builds its
 * description on the first call, in a local static, and then returns a reference to that same
 * object.
 */
#include "modules/estoque/submodules/entrada/repositories/entrada_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& entradaTable()
{
    // Supplier and invoice may be null, matching the nulls toMap writes, while type and date are
    // required. The index on data_hora helps the date filters and newest-first order of the
    // repository.
    static const schema::Table table{
        "entrada",
        schema::withBase(
            "entrada",
            {
                {"id_fornecedor", "TEXT", "REFERENCES fornecedor(id_fornecedor) ON UPDATE CASCADE"},
                {"id_nota_fiscal_compra",
                 "TEXT",
                 "REFERENCES nota_fiscal_compra(id_nota_fiscal_compra) ON UPDATE CASCADE"},
                {"tipo_entrada", "INTEGER", "NOT NULL"},
                {"data_hora", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_entrada_data_hora ON entrada (data_hora)")},
        {}};
    return table;
}

const schema::Table& entradaItemTable()
{
    // An item cannot exist without its product and entry. The index on id_entrada supports the
    // join from entries to items.
    static const schema::Table table{
        "entrada_item",
        schema::withBase(
            "entrada_item",
            {
                {"quantidade", "REAL", "NOT NULL"},
                {"preco_custo", "REAL", "NOT NULL"},
                {"preco_custo_total", "REAL", "NOT NULL"},
                {"numero_item_nota_fiscal", "TEXT", {}},
                {"id_produto", "TEXT", "NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE"},
                {"id_entrada", "TEXT", "NOT NULL REFERENCES entrada(id_entrada) ON UPDATE CASCADE"},
            }
        ),
        {},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_entrada_item_id_entrada ON entrada_item (id_entrada)")},
        {}};
    return table;
}
