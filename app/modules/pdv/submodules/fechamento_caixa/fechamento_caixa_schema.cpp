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
                                     {},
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
        {},
        {}};
    return table;
}
