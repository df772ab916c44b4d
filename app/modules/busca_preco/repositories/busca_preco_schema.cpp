/*
 * Describes the columns of both tables, the common ones being added by withBase(). Each
 * description is a function-local static, built once on the first call, even with several threads,
 * and returned by reference. The table name appears twice in each and must be changed together.
 */
#include "modules/busca_preco/repositories/busca_preco_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& buscaPrecoVinculacaoTable()
{
    static const schema::Table table{
        "busca_preco_vinculacao",
        schema::withBase(
            "busca_preco_vinculacao",
            {
                {"busca_preco_id_vinculacao", "TEXT", "NOT NULL"},
                {"nome_dispositivo", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}

const schema::Table& buscaPrecoConfigTable()
{
    static const schema::Table table{
        "busca_preco_config",
        schema::withBase(
            "busca_preco_config",
            {
                // Encrypted, Base64 text.
                {"senha", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}
