#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& ordemPagamentoConfigTable()
{
    static const schema::Table table{
        "config_ordem_pagamento",
        schema::withBase(
            "config_ordem_pagamento",
            {
                {"id_empresa", "INTEGER", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}

const schema::Table& ordemPagamentoConfigPosTable()
{
    static const schema::Table table{
        "config_ordem_pagamento_pos",
        schema::withBase(
            "config_ordem_pagamento_pos",
            {
                {"id_pos", "INTEGER", "NOT NULL"},
                {"nome", "TEXT", "NOT NULL"},
                {"serial", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}
