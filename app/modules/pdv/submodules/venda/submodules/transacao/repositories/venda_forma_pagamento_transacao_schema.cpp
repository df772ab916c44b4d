/*
 * Describes the SQLite table that stores the terminal transaction of a sale payment. The
 * description is built once, on the first call, and later calls hand back the same object by
 * reference, so callers share it and must not expect a fresh copy. The nullable columns are the
 * ones held as optionals in the in-memory transaction.
 */
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/venda_forma_pagamento_transacao_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& vendaFormaPagamentoTransacaoTable()
{
    // ON UPDATE CASCADE makes a row follow its payment when the payment's id is rewritten. There
    // is no ON DELETE clause, so with foreign keys enforced SQLite refuses to delete a payment
    // that rows here still name. Remove the transactions first. IF NOT EXISTS lets the index
    // statement run again on a database that already has it.
    static const schema::Table table{
        QStringLiteral("venda_forma_pagamento_transacao"),
        schema::withBase(QStringLiteral("venda_forma_pagamento_transacao"),
                         {
                             {QStringLiteral("id_transacao"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("codigo_autorizacao"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("codigo_transacao"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("nsu_transacao"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("tipo_parcelamento"), QStringLiteral("INTEGER"), {}},
                             {QStringLiteral("parcela"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("modelo_pos"), QStringLiteral("INTEGER"), {}},
                             {QStringLiteral("id_venda_forma_pagamento"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES venda_forma_pagamento(id_venda_forma_pagamento) ON UPDATE CASCADE")},
                             {QStringLiteral("id_config_pagamento_integrado_pos"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("serial_pagamento_integrado_aplicativo"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("data_hora_transacao"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("serial_dispositivo"), QStringLiteral("TEXT"), {}},
                         }),
        {},
        // A sale read whole joins its payments' transactions: looked up, not an index built per read.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_venda_forma_pagamento_transacao_id_venda_forma_pagamento ON "
                        "venda_forma_pagamento_transacao (id_venda_forma_pagamento)")},
        {},
    };
    return table;
}
