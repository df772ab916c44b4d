#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_schema.h"

const schema::Table& fechamentoCaixaTable()
{
    static const schema::Table table{"fechamento_caixa",
                                     schema::withBase("fechamento_caixa",
                                                      {
                                                          {"data_abertura", "TEXT", "NOT NULL"},
                                                          {"data_fechamento", "TEXT", {}},
                                                          {"id_dispositivo", "TEXT", "NOT NULL"},
                                                      }),
                                     {},
                                     // Every sale read whole, every finished sale and every deletion
                                     // asks for a device's latest opening, its open session or its
                                     // latest session: looked up, not a scan of years of sessions.
                                     // The reads name their index, so statistics never swap them.
                                     {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fechamento_caixa_id_dispositivo_data_abertura "
                                                     "ON fechamento_caixa (id_dispositivo, data_abertura)"),
                                      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fechamento_caixa_id_dispositivo_data_hora_criado "
                                                     "ON fechamento_caixa (id_dispositivo, data_hora_criado, id_fechamento_caixa)"),
                                      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fechamento_caixa_aberto ON fechamento_caixa "
                                                     "(id_dispositivo, data_abertura) WHERE data_fechamento IS NULL")},
                                     {}};
    return table;
}

const schema::Table& fechamentoCaixaFormaPagamentoTable()
{
    static const schema::Table table{
        "fechamento_caixa_forma_pagamento",
        schema::withBase("fechamento_caixa_forma_pagamento",
                         {
                             {"id_fechamento_caixa", "TEXT",
                              "NOT NULL REFERENCES fechamento_caixa(id_fechamento_caixa) ON UPDATE CASCADE"},
                             {"forma_pagamento", "INTEGER", "NOT NULL"},
                             {"valor", "REAL", "NOT NULL"},
                             {"id_dispositivo", "TEXT", "NOT NULL"},
                         }),
        {},
        // A session is read with its totals per form of payment.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fechamento_caixa_forma_pagamento_id_fechamento_caixa "
                        "ON fechamento_caixa_forma_pagamento (id_fechamento_caixa)")},
        {}};
    return table;
}
