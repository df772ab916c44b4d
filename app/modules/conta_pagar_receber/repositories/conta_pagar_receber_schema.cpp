#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_schema.h"

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/table_schema.h"

const schema::Table& contaPagarReceberTable()
{
    // One live receivable per store-credit payment among those created after the index, whose
    // creation time is written into it (rows of older files are exempt). An index condition
    // takes no bound values; the time is our own ISO text.
    static const schema::Table table{
        QStringLiteral("conta_pagar_receber"),
        schema::withBase(QStringLiteral("conta_pagar_receber"),
                         {
                             {QStringLiteral("tipo_conta"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("id_cliente"), QStringLiteral("TEXT"),
                              QStringLiteral("REFERENCES cliente(id_cliente) ON UPDATE CASCADE")},
                             {QStringLiteral("id_venda"), QStringLiteral("TEXT"), QStringLiteral("REFERENCES venda(id_venda) ON UPDATE CASCADE")},
                             {QStringLiteral("id_venda_forma_pagamento"), QStringLiteral("TEXT"),
                              QStringLiteral("REFERENCES venda_forma_pagamento(id_venda_forma_pagamento) ON UPDATE CASCADE")},
                             {QStringLiteral("positiva_negativa"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("valor"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("vencimento"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("documento"), QStringLiteral("TEXT"), {}},
                         }),
        {},
        {QStringLiteral("CREATE UNIQUE INDEX conta_pagar_receber_venda_forma_pagamento_ukey ON conta_pagar_receber "
                        "(id_venda_forma_pagamento) WHERE data_hora_deletado IS NULL AND data_hora_criado > '%1'")
             .arg(DbTime::nowText()),
         // A customer's open receivables are read by customer at every sale with credit.
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_conta_pagar_receber_id_cliente ON conta_pagar_receber (id_cliente)"),
         // A sale read whole asks whether its receivables were settled: looked up by sale, not a
         // scan per sale; partial, since most receivables of a shop may have no sale.
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_conta_pagar_receber_id_venda ON conta_pagar_receber (id_venda) "
                        "WHERE id_venda IS NOT NULL"),
         // A sale read whole joins each payment's receivable; the unique index above holds only the
         // live rows of newer files, so it cannot serve that join.
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_conta_pagar_receber_id_venda_forma_pagamento ON conta_pagar_receber "
                        "(id_venda_forma_pagamento) WHERE id_venda_forma_pagamento IS NOT NULL")},
        {},
    };
    return table;
}
