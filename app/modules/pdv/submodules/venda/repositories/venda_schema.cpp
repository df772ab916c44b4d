/*
 * Defines the venda table and the SQLite triggers that keep its rules. vendaTable() gives the
 * columns and indexes, and createVendaTriggers() queues the triggers on a Batch; their SQL also
 * reads or writes venda_item, venda_forma_pagamento, recebimento_pagamento, fechamento_caixa,
 * base_centralizada and config_comprovantes. Two columns carry the state the rules turn on: a null
 * data_hora_finalizada means the sale is still open, and a non-null data_hora_deletado means it is
 * deleted, since deletion here is a stamp and not a removed row. A trigger that refuses a change
 * raises ABORT with a message in Portuguese, which undoes the statement that fired it.
 */
#include "modules/pdv/submodules/venda/repositories/venda_schema.h"

// The indexes and triggers also use id_venda, data_hora_criado and data_hora_deletado, which are
// missing from the list below, so schema::withBase has to supply them. UNIQUE on id_nota_fiscal
// lets a note belong to one sale at most, while any number of sales may have none, because SQLite
// treats nulls as distinct. The partial index on open sales helps only queries whose WHERE implies
// both of its IS NULL conditions.
const schema::Table& vendaTable()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid and callers share one definition.
    static const schema::Table table{
        "venda",
        schema::withBase(
            "venda",
            {
                {"codigo_venda", "INTEGER", "NOT NULL"},
                {"codigo_dispositivo", "INTEGER", "NOT NULL"},
                {"id_dispositivo", "TEXT", "NOT NULL"},
                {"data_hora_finalizada", "TEXT", {}},
                {"cancelada_pelo_usuario", "INT", {}},
                {"valor_total_bruto_itens", "REAL", "NOT NULL"},
                {"valor_total_complementos_itens", "REAL", "NOT NULL"},
                {"valor_total_desconto_reais_itens", "REAL", "NOT NULL"},
                {"valor_total_taxas_servico", "REAL", "NOT NULL DEFAULT 0"},
                {"valor_total_liquido_itens", "REAL", "NOT NULL"},
                {"desconto_percentual", "REAL", "NOT NULL"},
                {"desconto_reais", "REAL", "NOT NULL"},
                {"informado_desconto_percentual_ou_reais", "INTEGER", "NOT NULL"},
                {"valor_total_liquido", "REAL", "NOT NULL"},
                {"valor_total_liquido_recebimentos", "REAL", "NOT NULL"},
                {"valor_total", "REAL", "NOT NULL"},
                {"valor_pago", "REAL", "NOT NULL"},
                {"valor_troco", "REAL", "NOT NULL"},
                {"id_cliente", "TEXT", "REFERENCES cliente(id_cliente) ON UPDATE CASCADE"},
                {"cpf_cliente", "TEXT", {}},
                {"cnpj_cliente", "TEXT", {}},
                {"inscricao_estadual_cliente", "TEXT", {}},
                {"nome_cliente", "TEXT", {}},
                {"id_cliente_endereco_selecionado", "TEXT",
                 "REFERENCES cliente_endereco(id_cliente_endereco) ON UPDATE CASCADE"},
                {"logradouro_cliente", "TEXT", {}},
                {"numero_cliente", "TEXT", {}},
                {"cep_cliente", "TEXT", {}},
                {"complemento_cliente", "TEXT", {}},
                {"bairro_cliente", "TEXT", {}},
                {"ponto_referencia_cliente", "TEXT", {}},
                {"id_cidade_cliente", "TEXT", "REFERENCES cidade(id_cidade) ON UPDATE CASCADE"},
                {"codigo_cidade_cliente", "INTEGER", {}},
                {"descricao_cidade_cliente", "TEXT", {}},
                {"codigo_estado_cidade_cliente", "INTEGER", {}},
                {"sigla_estado_cidade_cliente", "TEXT", {}},
                {"fone_cliente", "TEXT", {}},
                {"email_cliente", "TEXT", {}},
                {"cpf_nota_fiscal", "TEXT", {}},
                {"observacao", "TEXT", {}},
                {"id_nota_fiscal", "TEXT", "UNIQUE REFERENCES nota_fiscal(id_nota_fiscal) ON UPDATE CASCADE"},
                {"tipo_venda", "INTEGER", {}},
                {"delivery_taxa_nome", "TEXT", {}},
                {"delivery_taxa_valor", "REAL", {}},
                {"delivery_status", "INTEGER", {}},
                {"delivery_status_data_hora", "TEXT", {}},
                {"delivery_tipo_entrega", "INTEGER", {}},
                {"delivery_momento_cobranca", "INTEGER", {}},
                {"delivery_forma_pagamento_entrega", "INTEGER", {}},
                {"delivery_troco", "REAL", {}},
                {"delivery_bandeira_cartao", "TEXT", {}},
                {"delivery_ifood_cancelado_pelo_ifood", "INTEGER", {}},
                {"delivery_ifood_id", "TEXT", {}},
                {"delivery_ifood_reference", "TEXT", {}},
                {"delivery_ifood_codigo", "TEXT", {}},
                {"delivery_ifood_motivo_cancelamento", "TEXT", {}},
                {"delivery_ifood_consumidor_solicitou_cancelamento", "INTEGER", {}},
                {"delivery_ifood_agendado", "INTEGER", {}},
                {"delivery_ifood_agendado_data_hora_inicio", "TEXT", {}},
                {"delivery_ifood_agendado_data_hora_final", "TEXT", {}},
                {"delivery_catalogo_online_id", "TEXT", {}},
                {"delivery_catalogo_online_codigo", "TEXT", {}},
                {"id_operador", "TEXT", "REFERENCES operador(id_operador) ON UPDATE CASCADE"},
                {"numero_atendimento", "INTEGER", {}},
                {"finalizacao_atendimentos", "INTEGER", "NOT NULL DEFAULT 0"},
                {"versao", "INTEGER", "NOT NULL DEFAULT 1"},
                {"valor_total_acrescimos", "REAL", "NOT NULL DEFAULT 0"},
            }),
        {},
        {QStringLiteral("CREATE INDEX idx_venda_data_hora_deletado ON venda (data_hora_deletado)"),
         QStringLiteral("CREATE INDEX idx_venda_data_hora_criado ON venda (data_hora_criado)"),
         // The next sale number of a device is a MAX over these two.
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_venda_codigo_dispositivo_codigo_venda ON venda (codigo_dispositivo, codigo_venda)"),
         // The open sales, few beside the finished ones: the attendance checks start from them.
         QStringLiteral("CREATE INDEX idx_venda_aberta ON venda (data_hora_finalizada, data_hora_deletado, id_venda) "
                        "WHERE data_hora_finalizada IS NULL AND data_hora_deletado IS NULL"),
         // The delivery desk reads its orders through this, not over every sale of the file.
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_venda_tipo_venda_delivery_status ON venda (tipo_venda, delivery_status)")},
        {}};
    return table;
}

// The texts below are assembled from shared fragments: esteDispositivo goes inside a WHEN
// condition and reads the new row, and caixaFechado supplies the whole trigger body. The deletion
// triggers leave esteDispositivo out, so they also act on rows written during synchronisation.
void createVendaTriggers(Batch& batch)
{
    // Rows of other devices, and every row while the synchronisation writes, skip the
    // this-device guards.
    const QString esteDispositivo = QStringLiteral(
        "EXISTS (SELECT 1 FROM base_centralizada WHERE base_centralizada.id_dispositivo = new.id_dispositivo "
        "AND base_centralizada.sincronizando = 0)");
    // Template for the cascades: %1 is the trigger name and %2 the child table. The trigger fires
    // on any update that leaves the sale deleted, but the test on old.data_hora_deletado limits
    // the copy to the moment the stamp goes from null to a value. Later edits of a deleted sale
    // therefore leave the children alone, and clearing the stamp does not bring them back.
    const QString deleta = QStringLiteral(
        "CREATE TRIGGER %1 AFTER UPDATE ON venda WHEN new.data_hora_deletado IS NOT NULL BEGIN "
        "UPDATE %2 SET data_hora_deletado = new.data_hora_deletado WHERE %2.id_venda = new.id_venda "
        "AND old.data_hora_deletado IS NULL; END");
    batch.add(deleta.arg(QStringLiteral("venda_deleta_itens"), QStringLiteral("venda_item")));
    batch.add(deleta.arg(QStringLiteral("venda_deleta_formas_pagamento"), QStringLiteral("venda_forma_pagamento")));
    batch.add(deleta.arg(QStringLiteral("venda_deleta_recebimentos"), QStringLiteral("recebimento_pagamento")));
    // Checks the deletion of finished sales; open ones pass. IS NOT compares nulls safely, so both
    // a first stamp and a changed one are checked. A change of id_dispositivo in the same update
    // is refused unless tipo_venda is 2 or 3, and a null type counts as neither. A sale finished
    // before the device's latest register opening is refused too: finished at 10:00 with an
    // opening at 14:00 aborts, finished at 15:00 passes. With no opening, MAX is null and the
    // deletion passes. INDEXED BY makes the statement fail if that index is missing.
    batch.add(QStringLiteral(
        "CREATE TRIGGER venda_delete_validate BEFORE UPDATE OF data_hora_deletado ON venda "
        "WHEN new.data_hora_deletado IS NOT NULL AND new.data_hora_deletado IS NOT old.data_hora_deletado "
        "AND new.data_hora_finalizada IS NOT NULL BEGIN SELECT CASE "
        "WHEN old.id_dispositivo <> new.id_dispositivo AND (new.tipo_venda IS NULL OR new.tipo_venda NOT IN (3, 2)) "
        "THEN RAISE(ABORT, 'Não é possível excluir uma venda de outro dispositivo.') "
        "WHEN new.data_hora_finalizada < (SELECT MAX(fechamento_caixa.data_abertura) FROM fechamento_caixa "
        "INDEXED BY idx_fechamento_caixa_id_dispositivo_data_abertura WHERE fechamento_caixa.id_dispositivo = old.id_dispositivo) "
        "THEN RAISE(ABORT, 'Não é possível excluir uma venda de um caixa já fechado.') END; END"));
    // Advances the number once per inserted sale row, open or finished, so 41 becomes 42. It
    // happens only while the option is enabled, and rows arriving by synchronisation do not use up
    // numbers.
    batch.add(QStringLiteral("CREATE TRIGGER venda_increment_numero_atendimento AFTER INSERT ON venda WHEN EXISTS "
                             "(SELECT 1 FROM config_comprovantes WHERE config_comprovantes.habilitado_numero_atendimento = 1) "
                             "AND ") +
              esteDispositivo +
              QStringLiteral(" BEGIN UPDATE config_comprovantes SET proximo_numero_atendimento = "
                             "proximo_numero_atendimento + 1; END"));
    // Body shared by the two register triggers. The SELECT yields a row, and so evaluates RAISE,
    // only when the device has no fechamento_caixa row with a null data_fechamento. The leading
    // space separates BEGIN from the condition it is appended to.
    const QString caixaFechado = QStringLiteral(
        " BEGIN SELECT RAISE(ABORT, 'Não é possível realizar esta operação com o caixa fechado.') WHERE NOT EXISTS "
        "(SELECT 1 FROM fechamento_caixa INDEXED BY idx_fechamento_caixa_aberto WHERE fechamento_caixa.id_dispositivo = new.id_dispositivo "
        "AND fechamento_caixa.data_fechamento IS NULL); END");
    // Covers a sale inserted already finished; an open sale can be inserted with the register
    // closed.
    batch.add(QStringLiteral("CREATE TRIGGER venda_caixa_fechado_insert BEFORE INSERT ON venda "
                             "WHEN new.data_hora_finalizada IS NOT NULL AND ") +
              esteDispositivo + caixaFechado);
    // Only the step from open to finished needs the register, so a finished sale can still be
    // edited after the register closes.
    batch.add(QStringLiteral("CREATE TRIGGER venda_caixa_fechado_update BEFORE UPDATE ON venda "
                             "WHEN old.data_hora_finalizada IS NULL AND new.data_hora_finalizada IS NOT NULL AND ") +
              esteDispositivo + caixaFechado);
}
