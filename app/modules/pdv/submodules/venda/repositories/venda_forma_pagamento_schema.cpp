/*
 * Describes the payment table as a static schema object holding its columns, foreign key and
 * indexes. withBase merges in the shared columns, among them data_hora_criado, which the second
 * index needs although it is not listed here.
 */
#include "modules/pdv/submodules/venda/repositories/venda_forma_pagamento_schema.h"

const schema::Table& vendaFormaPagamentoTable()
{
    // Built on the first call and shared afterwards. A default such as 0 on valor_recebimento
    // applies only when an INSERT omits the column; an explicit NULL still fails. In the second
    // index the device comes before the time, so one device's rows form a single range ordered by
    // creation.
    static const schema::Table table{
        "venda_forma_pagamento",
        schema::withBase("venda_forma_pagamento",
                         {
                             {"id_venda", "TEXT", "NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE"},
                             {"id_dispositivo", "TEXT", {}},
                             {"forma_pagamento", "INTEGER", "NOT NULL"},
                             {"pagamento_cancelado_pelo_usuario", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"valor", "REAL", "NOT NULL"},
                             {"valor_recebimento", "REAL", "NOT NULL DEFAULT 0"},
                             {"valor_venda", "REAL", "NOT NULL DEFAULT 0"},
                             {"vencimento", "TEXT", {}},
                             {"bandeira_cartao", "INTEGER", {}},
                             {"nome_instituicao", "TEXT", {}},
                             {"cnpj_instituicao", "TEXT", {}},
                             {"serial_ordem_pagamento_aplicativo", "TEXT", {}},
                             {"nome_ordem_pagamento_aplicativo", "TEXT", {}},
                         }),
        {},
        {QStringLiteral("CREATE INDEX idx_venda_forma_pagamento_id_venda ON venda_forma_pagamento (id_venda)"),
         // The cash totals read one device's payments since the opening.
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_venda_forma_pagamento_id_dispositivo_data_hora_criado ON "
                        "venda_forma_pagamento (id_dispositivo, data_hora_criado)")},
        {}};
    return table;
}
