#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& vendaOrdemPagamentoTable()
{
    static const schema::Table table{
        "venda_ordem_pagamento",
        schema::withBase(
            "venda_ordem_pagamento",
            {
                {"id_ordem_pagamento", "INTEGER", "NOT NULL"},
                // Names the sale's key without a column and without
                // cascade, as every other installation has it.
                {"id_venda", "TEXT", "REFERENCES venda NOT NULL"},
                {"nome_pos", "TEXT", "NOT NULL"},
                {"status", "INTEGER", "NOT NULL"},
            }
        ),
        {},
        // The grid reads each open sale's pending order among every order ever sent.
        {QStringLiteral("CREATE INDEX idx_venda_ordem_pagamento_id_venda ON venda_ordem_pagamento (id_venda)")},
        {}};
    return table;
}
