/*
 * Describes the address table: its own columns, combined with the base ones by withBase, and an
 * index. The index on id_cliente is spelled out because SQLite creates none for a foreign key, and
 * finding a customer's addresses would otherwise scan the table.
 */
#include "modules/cliente/repositories/cliente_endereco_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& clienteEnderecoTable()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const schema::Table table{
        "cliente_endereco",
        schema::withBase(
            "cliente_endereco",
            {
                {"logradouro", "TEXT", {}},
                {"numero", "TEXT", {}},
                {"cep", "TEXT", {}},
                {"complemento", "TEXT", {}},
                {"ponto_referencia", "TEXT", {}},
                {"bairro", "TEXT", {}},
                {"id_cidade", "TEXT", "REFERENCES cidade(id_cidade) ON UPDATE CASCADE NOT NULL"},
                {"id_cliente", "TEXT", "REFERENCES cliente(id_cliente) ON UPDATE CASCADE NOT NULL"},
                // Nothing here keeps it unique: the address rules do.
                {"principal", "INTEGER", "NOT NULL DEFAULT 0"},
                {"nome", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cliente_endereco_id_cliente ON cliente_endereco (id_cliente)")},
        {}};
    return table;
}
