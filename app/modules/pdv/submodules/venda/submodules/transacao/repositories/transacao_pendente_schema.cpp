#include "modules/pdv/submodules/venda/submodules/transacao/repositories/transacao_pendente_schema.h"

#include "shared/sqflite/table_schema.h"

// Unlike every other table: an integer key that SQLite assigns, and no deleted or last-changed
// time.
const schema::Table& transacaoPendenteTable()
{
    static const schema::Table table{
        "transacao_pendente",
        {
            {"id_transacao_pendente", "INTEGER", "PRIMARY KEY AUTOINCREMENT NOT NULL"},
            {"data_hora_criado", "TEXT", {}},
            {"id_venda_forma_pagamento", "TEXT", "NOT NULL"},
            {"venda_json", "TEXT", "NOT NULL"},
        },
        {},
        {},
        {}};
    return table;
}
