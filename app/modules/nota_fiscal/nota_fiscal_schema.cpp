#include "modules/nota_fiscal/nota_fiscal_schema.h"

const schema::Table& notaFiscalTable()
{
    static const schema::Table table{
        "nota_fiscal",
        schema::withBase("nota_fiscal",
                         {
                             {"modelo", "TEXT", "NOT NULL"},
                             {"is_ambiente_producao", "INTEGER", {}},
                             {"chave_acesso", "TEXT", "NOT NULL"},
                             {"serie", "INTEGER", "NOT NULL"},
                             {"numero", "INTEGER", "NOT NULL"},
                             {"data_hora_emissao", "TEXT", "NOT NULL"},
                             {"cnf", "TEXT", "NOT NULL"},
                             {"valor_total", "REAL", "NOT NULL"},
                             {"xml_enviado_autorizacao", "BLOB", {}},
                             {"xml_retornado_autorizacao", "BLOB", {}},
                             {"protocolo_autorizacao", "INTEGER", {}},
                             {"c_msg", "TEXT", {}},
                             {"x_msg", "TEXT", {}},
                             {"xml_enviado_cancelamento", "BLOB", {}},
                             {"xml_retornado_cancelamento", "BLOB", {}},
                             {"protocolo_cancelamento", "INTEGER", {}},
                             {"situacao", "INTEGER", "NOT NULL"},
                             {"is_offline", "INTEGER", {}},
                             {"is_pendente", "INTEGER", {}},
                             {"is_arquivada", "INTEGER", {}},
                             {"id_dispositivo", "TEXT", "NOT NULL"},
                             {"id_nota_fiscal_substituta", "TEXT", {}},
                             {"id_nota_fiscal_referenciada", "TEXT", {}},
                             {"n_rec", "TEXT", {}},
                         }),
        {},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nota_fiscal_id_nota_fiscal_referenciada ON "
                        "nota_fiscal(id_nota_fiscal_referenciada)")},
        {}};
    return table;
}
