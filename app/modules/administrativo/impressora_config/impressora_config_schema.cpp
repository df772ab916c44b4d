#include "modules/administrativo/impressora_config/impressora_config_schema.h"

const schema::Table& impressoraConfigTable()
{
    static const schema::Table table{
        "impressora_config",
        schema::withBase("impressora_config",
                         {
                             {"tipo_comunicacao_impressora", "INTEGER", "NOT NULL"},
                             {"nome_impressora", "TEXT", {}},
                             {"serial_impressora", "TEXT", {}},
                             {"porta_comunicacao", "TEXT", {}},
                             {"ip_comunicacao", "TEXT", {}},
                             {"numero_colunas", "INTEGER", "NOT NULL DEFAULT 32"},
                             {"tamanho_bobina_impressora", "INTEGER", "NOT NULL"},
                             {"impressora_habilitada", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"configuracao", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"aumentar_fonte_impressao", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"is_elgin_mini_pdv", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"gaveta_dinheiro_habilitado", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"gaveta_modelo_impressora", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"gaveta_comando_abertura", "TEXT", {}},
                         }),
        {},
        {},
        {}};
    return table;
}
