#include "modules/administrativo/nfe_config/config_nfe_schema.h"

const schema::Table& configNfeTable()
{
    static const schema::Table table{
        "config_nfe",
        schema::withBase("config_nfe",
                         {
                             {"senha", "TEXT", "NOT NULL"},
                             {"vencimento", "TEXT", {}},
                             {"sujeito", "TEXT", {}},
                             {"certificado_digital_arquivo", "BLOB", "NOT NULL"},
                             {"id_csc", "INTEGER", "NOT NULL"},
                             {"csc", "TEXT", "NOT NULL"},
                             {"motivo_cancelamento_nfce", "TEXT", "NOT NULL"},
                             {"tipo_emissao_nfce", "INTEGER", "NOT NULL"},
                             {"justificativa_contingencia_nfce", "TEXT", "NOT NULL"},
                             {"serie_nfce", "INTEGER", "NOT NULL"},
                             {"ultimo_numero_nfce", "INTEGER", "NOT NULL"},
                             {"data_hora_entrada_em_contingencia", "TEXT", {}},
                             {"ambiente", "INTEGER", "NOT NULL DEFAULT 1"},
                             {"nfc_habilitada", "INTEGER", "NOT NULL DEFAULT 1"},
                             {"informacoes_pos_habilitado", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"obrigatorio_informar_instituicao_financeira", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"obrigatorio_informar_bandeira_cartao", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"obrigatorio_informar_numero_autorizacao", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"uuid_certificado_digital", "TEXT", {}},
                             {"imprimir_comprovante_nao_fiscal", "INTEGER", "NOT NULL DEFAULT 0"},
                             {"serie_nfe", "INTEGER", "NOT NULL"},
                             {"ultimo_numero_nfe", "INTEGER", "NOT NULL"},
                             {"informacoes_adicionais", "TEXT", {}},
                             {"codigo_regime_tributario", "INTEGER", "NOT NULL DEFAULT 1"},
                             {"versao_qrcode", "TEXT", "NOT NULL DEFAULT '3'"},
                             {"emitir_nfe_automaticamente_para_pessoa_juridica", "INTEGER", "NOT NULL DEFAULT 1"},
                         }),
        {},
        {},
        {}};
    return table;
}
