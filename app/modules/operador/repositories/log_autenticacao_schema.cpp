/*
 * Describes the SQLite table that logs authorisation requests, as one object built at the first
 * call and returned by reference afterwards.
 */
#include "modules/operador/repositories/log_autenticacao_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& logAutenticacaoTable()
{
    // Columns are given as name, type and constraints. The logged-in operator is required, while
    // the authorising one may be NULL, and autorizada starts at 0 unless a value is given. ON
    // UPDATE CASCADE carries a changed operator id into the log. There is no ON DELETE action, so
    // with foreign keys enforced SQLite refuses to delete an operator that the log still refers
    // to.
    static const schema::Table table{
        QStringLiteral("log_autenticacao"),
        {
            {QStringLiteral("id_log_autenticacao"), QStringLiteral("TEXT"), QStringLiteral("PRIMARY KEY NOT NULL")},
            {QStringLiteral("data_hora_criado"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("data_hora_ultima_alteracao"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("data_hora_deletado"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("id_operador_logado"), QStringLiteral("TEXT"),
             QStringLiteral("NOT NULL REFERENCES operador(id_operador) ON UPDATE CASCADE")},
            {QStringLiteral("id_operador_autorizador"), QStringLiteral("TEXT"),
             QStringLiteral("REFERENCES operador(id_operador) ON UPDATE CASCADE")},
            {QStringLiteral("autorizada"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("tipo_autenticacao"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
            {QStringLiteral("id_dispositivo"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("detalhes"), QStringLiteral("TEXT"), {}},
        },
        {},
        // The log page filters by creation time.
        {QStringLiteral("CREATE INDEX idx_log_autenticacao_data_hora_criado ON log_autenticacao(data_hora_criado)")},
        {},
    };
    return table;
}
