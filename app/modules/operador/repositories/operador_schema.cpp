#include "modules/operador/repositories/operador_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& operadorTable()
{
    // Last change before deletion: the operator tables keep the order they were born with.
    static const schema::Table table{
        QStringLiteral("operador"),
        {
            {QStringLiteral("id_operador"), QStringLiteral("TEXT"), QStringLiteral("PRIMARY KEY NOT NULL")},
            {QStringLiteral("data_hora_criado"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("data_hora_ultima_alteracao"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("data_hora_deletado"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("nome"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
            {QStringLiteral("login"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
            {QStringLiteral("senha"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
            {QStringLiteral("funcao"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
            {QStringLiteral("comissao_percentual"), QStringLiteral("REAL"), QStringLiteral("NOT NULL DEFAULT 0")},
        },
        {},
        {},
        {},
    };
    return table;
}

void createOperadorTriggers(Batch& batch)
{
    batch.add(QStringLiteral(
        "CREATE TRIGGER operador_insert_validate BEFORE INSERT ON operador FOR EACH ROW "
        "WHEN NEW.data_hora_deletado IS NULL BEGIN SELECT CASE "
        "WHEN EXISTS (SELECT 1 FROM operador WHERE data_hora_deletado IS NULL AND TRIM(login) = TRIM(NEW.login)) "
        "THEN RAISE(ABORT, 'Já existe um usuário com esse login.') "
        "WHEN NOT EXISTS (SELECT 1 FROM operador WHERE data_hora_deletado IS NULL AND funcao = 0) AND NEW.funcao <> 0 "
        "THEN RAISE(ABORT, 'O primeiro usuário deve ser administrador.') END; END"));
    batch.add(QStringLiteral(
        "CREATE TRIGGER operador_update_validate BEFORE UPDATE ON operador FOR EACH ROW "
        "WHEN NEW.data_hora_deletado IS NULL BEGIN SELECT CASE "
        "WHEN EXISTS (SELECT 1 FROM operador WHERE data_hora_deletado IS NULL AND id_operador <> NEW.id_operador "
        "AND TRIM(login) = TRIM(NEW.login)) "
        "THEN RAISE(ABORT, 'Já existe um usuário com esse login.') "
        "WHEN NOT EXISTS (SELECT 1 FROM operador WHERE data_hora_deletado IS NULL AND id_operador <> NEW.id_operador "
        "AND funcao = 0) AND NEW.funcao <> 0 "
        "THEN RAISE(ABORT, 'Pelo menos um dos usuários cadastrados deve ser administrador.') END; END"));
    batch.add(QStringLiteral(
        "CREATE TRIGGER operador_delete_validate BEFORE UPDATE OF data_hora_deletado ON operador FOR EACH ROW "
        "WHEN NEW.data_hora_deletado IS NOT NULL BEGIN SELECT CASE "
        "WHEN NOT EXISTS (SELECT 1 FROM operador WHERE data_hora_deletado IS NULL AND id_operador <> NEW.id_operador "
        "AND funcao = 0) AND EXISTS (SELECT 1 FROM operador WHERE data_hora_deletado IS NULL "
        "AND id_operador <> NEW.id_operador AND funcao <> 0) "
        "THEN RAISE(ABORT, 'Pelo menos um dos usuários cadastrados deve ser administrador.') END; END"));
}
