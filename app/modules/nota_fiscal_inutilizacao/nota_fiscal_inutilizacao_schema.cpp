#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_schema.h"

const schema::Table& notaFiscalInutilizacaoTable()
{
    static const schema::Table table{
        "nota_fiscal_inutilizacao",
        schema::withBase("nota_fiscal_inutilizacao",
                         {
                             {"numeracao_inicial", "INTEGER", "NOT NULL"},
                             {"numeracao_final", "INTEGER", "NOT NULL"},
                             {"modelo", "INTEGER", "NOT NULL"},
                             {"serie", "INTEGER", "NOT NULL"},
                             {"justificativa", "TEXT", "NOT NULL"},
                             {"data_inutilizacao", "TEXT", "NOT NULL"},
                             {"data_recebimento", "TEXT", {}},
                             {"xml_enviado", "BLOB", {}},
                             {"xml_retornado", "BLOB", {}},
                             {"protocolo", "INTEGER", {}},
                             {"id_dispositivo", "TEXT", "NOT NULL"},
                         }),
        {QStringLiteral("CONSTRAINT nota_fiscal_serie_modelo_numeracao_inicial_ukey UNIQUE (serie, modelo, numeracao_inicial)"),
         QStringLiteral("CONSTRAINT nota_fiscal_serie_modelo_numeracao_final_ukey UNIQUE (serie, modelo, numeracao_final)")},
        {},
        {}};
    return table;
}
