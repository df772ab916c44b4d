/*
 * Describes the SQLite table of remembered logins, built at the first call and shared by later
 * ones.
 */
#include "modules/operador/repositories/login_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& loginTable()
{
    // Each login needs an operator and follows a change of its id. id_operador is not declared
    // UNIQUE, so the table itself does not prevent two logins for one operator.
    static const schema::Table table{
        QStringLiteral("login"),
        {
            {QStringLiteral("id_login"), QStringLiteral("TEXT"), QStringLiteral("PRIMARY KEY NOT NULL")},
            {QStringLiteral("data_hora_criado"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("data_hora_ultima_alteracao"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("data_hora_deletado"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("id_operador"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL REFERENCES operador(id_operador) ON UPDATE CASCADE")},
            {QStringLiteral("senha"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
        },
        {},
        {},
        {},
    };
    return table;
}
