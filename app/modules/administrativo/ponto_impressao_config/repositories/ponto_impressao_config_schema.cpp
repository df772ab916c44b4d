#include "modules/administrativo/ponto_impressao_config/repositories/ponto_impressao_config_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& pontoImpressaoConfigTable()
{
    static const schema::Table table{
        "config_ponto_impressao",
        schema::withBase(
            "config_ponto_impressao",
            {
                {"descricao", "TEXT", "NOT NULL"},
                {"servidor", "TEXT", "NOT NULL"},
                {"porta", "TEXT", "NOT NULL"},
                {"tamanho_bobina_impressora", "INTEGER", "NOT NULL"},
                {"aumentar_fonte_impressao", "INTEGER", "NOT NULL"},
                {"numero_colunas", "INTEGER", "NOT NULL"},
                {"impressao_habilitada", "INTEGER", "NOT NULL DEFAULT 0"},
                {"monitor_kds_habilitado", "INTEGER", "NOT NULL DEFAULT 0"},
                {"monitor_kds_id_vinculacao", "TEXT", {}},
            }
        ),
        {},
        {},
        {}};
    return table;
}

// Descriptions compare trimmed, case and accents counting; deleted rows never block a name.
void createPontoImpressaoConfigTriggers(Batch& batch)
{
    batch.add(
        "CREATE TRIGGER config_ponto_impressao_insert_validate BEFORE INSERT ON config_ponto_impressao "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Já existe um ponto de impressão cadastrado com esta descrição.') "
        "WHERE EXISTS (SELECT 1 FROM config_ponto_impressao WHERE config_ponto_impressao.data_hora_deletado IS NULL "
        "AND TRIM(config_ponto_impressao.descricao) = TRIM(new.descricao)); "
        "END"
    );
    batch.add(
        "CREATE TRIGGER config_ponto_impressao_update_validate AFTER UPDATE ON config_ponto_impressao "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Já existe um ponto de impressão cadastrado com esta descrição.') "
        "WHERE EXISTS (SELECT 1 FROM config_ponto_impressao WHERE config_ponto_impressao.data_hora_deletado IS NULL "
        "AND config_ponto_impressao.id_config_ponto_impressao <> new.id_config_ponto_impressao "
        "AND TRIM(config_ponto_impressao.descricao) = TRIM(new.descricao)); "
        "END"
    );
    batch.add(
        "CREATE TRIGGER config_ponto_impressao_delete_validate AFTER UPDATE OF data_hora_deletado ON "
        "config_ponto_impressao "
        "WHEN new.data_hora_deletado IS NOT NULL BEGIN "
        "SELECT RAISE(ABORT, 'Há produto(s) utilizando este ponto de impressão.') "
        "WHERE EXISTS (SELECT 1 FROM produto WHERE produto.data_hora_deletado IS NULL "
        "AND produto.id_config_ponto_impressao = new.id_config_ponto_impressao); "
        "END"
    );
}
