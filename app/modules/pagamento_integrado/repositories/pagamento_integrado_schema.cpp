/*
 * Defines the two local tables of the integrated payment and the trigger that keeps a terminal
 * from being paired twice. Each table lists only its own columns and lets withBase add the shared
 * ones.
 */
#include "modules/pagamento_integrado/repositories/pagamento_integrado_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& pagamentoIntegradoPosTable()
{
    // A function-local static is built once, on the first call, even with several threads calling,
    // so the returned reference stays valid for later callers.
    static const schema::Table table{
        "config_pagamento_integrado_pos",
        schema::withBase(
            "config_pagamento_integrado_pos",
            {
                {"nome", "TEXT", "NOT NULL"},
                {"serial", "TEXT", "NOT NULL"},
                {"possui_pix", "INTEGER", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}

const schema::Table& pagamentoIntegradoConfigTable()
{
    static const schema::Table table{
        "config_pagamento_integrado",
        schema::withBase(
            "config_pagamento_integrado",
            {
                {"nome_dispositivo", "TEXT", "NOT NULL"},
                {"serial_dispositivo", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}

// A terminal is paired with this device once while it stays paired.
void createPagamentoIntegradoPosTriggers(Batch& batch)
{
    // Rows with a deletion date do not count on either side: while "A1" is paired, another live
    // "A1" aborts with this message; once the first is marked deleted, it passes.
    batch.add(
        "CREATE TRIGGER config_pagamento_integrado_pos_insert_validate BEFORE INSERT ON config_pagamento_integrado_pos "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Este POS já está vinculado com o seu dispositivo.') "
        "WHERE EXISTS (SELECT 1 FROM config_pagamento_integrado_pos "
        "WHERE config_pagamento_integrado_pos.data_hora_deletado IS NULL "
        "AND config_pagamento_integrado_pos.serial = new.serial); "
        "END"
    );
}
