/*
 * Describes the database table in which settlements of receivables are stored, as one schema value
 * made of column definitions and index statements. The columns listed here go through withBase
 * together with the table name. RecebimentoPagamentoRow reads and writes these columns by the same
 * spelling, so a renamed column must change in both places. Each listed column is NOT NULL, so a
 * settlement that still lacks its sale, its instalment or its type of interest is mapped to NULL
 * there and the insert is refused.
 */
#include "modules/conta_pagar_receber/repositories/recebimento_pagamento_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& recebimentoPagamentoTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and each caller shares one instance. C++ guards this initialisation when several
    // threads arrive at once.
    static const schema::Table table{
        QStringLiteral("recebimento_pagamento"),
        schema::withBase(QStringLiteral("recebimento_pagamento"),
                         {
                             {QStringLiteral("id_venda"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE")},
                             {QStringLiteral("id_conta_pagar_receber"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES conta_pagar_receber(id_conta_pagar_receber) ON UPDATE CASCADE")},
                             {QStringLiteral("valor"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("carencia"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("tipo_juros"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("juros_percentual"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("juros_reais"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("multa_percentual"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("multa_reais"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("valor_liquido"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("data_liquidacao"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("valor_liquidado"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                         }),
        {},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_recebimento_pagamento_id_conta_pagar_receber ON recebimento_pagamento "
                        "(id_conta_pagar_receber)"),
         // A sale read whole joins its settlements by sale, and deleting a sale marks them by sale.
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_recebimento_pagamento_id_venda ON recebimento_pagamento (id_venda)")},
        {},
    };
    return table;
}
