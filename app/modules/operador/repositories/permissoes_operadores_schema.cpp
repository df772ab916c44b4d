#include "modules/operador/repositories/permissoes_operadores_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& permissoesOperadoresTable()
{
    static const schema::Table table{
        QStringLiteral("permissoes_operadores"),
        {
            {QStringLiteral("id_permissoes_operadores"), QStringLiteral("TEXT"), QStringLiteral("PRIMARY KEY NOT NULL")},
            {QStringLiteral("data_hora_criado"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("data_hora_ultima_alteracao"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("data_hora_deletado"), QStringLiteral("TEXT"), {}},
            {QStringLiteral("validar_cancelamento"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("validar_desconto"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("valor_maximo_desconto"), QStringLiteral("REAL"), QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("validar_reimpressao_ticket"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("validar_cadastro_item_complemento"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("validar_transferencia_itens_atendimento"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 0")},
        },
        {},
        {},
        {},
    };
    return table;
}
