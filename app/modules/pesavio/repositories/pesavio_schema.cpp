/*
 * Describes the weighing app's three tables as data, each built on the first call of its function
 * and handed out by reference afterwards. The repositories call create on the result, and their
 * toMap and fromMap spell the same column names, so a renamed column has to change in both places.
 */
#include "modules/pesavio/repositories/pesavio_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& pesavioVinculacaoTable()
{
    // A function-local static is initialised once, even with concurrent first callers, and lives
    // until the program ends, so the returned reference stays valid.
    static const schema::Table table{
        "pesavio_vinculacao",
        schema::withBase(
            "pesavio_vinculacao",
            {
                {"pesavio_id_vinculacao", "TEXT", "NOT NULL"},
                {"nome_dispositivo", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}

// No seed row: the first save creates it.
const schema::Table& pesavioConfigTable()
{
    static const schema::Table table{
        "config_pesavio",
        schema::withBase(
            "config_pesavio",
            {
                // Encrypted, Base64 text.
                {"senha", "TEXT", "NOT NULL"},
                {"produto_buffet_livre_habilitado", "INTEGER", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}

const schema::Table& pesavioProdutoTable()
{
    // id_produto_vendido may be NULL, which toMap relies on for an empty product id. Deleting a
    // produto row removes its entries here, while the settings reference cascades only a changed
    // id.
    static const schema::Table table{
        "pesavio_produto",
        schema::withBase(
            "pesavio_produto",
            {
                // ON DELETE, not ON UPDATE, as other installations have it.
                {"id_produto_vendido", "TEXT", "REFERENCES produto(id_produto) ON DELETE CASCADE"},
                {"id_config_pesavio",
                 "TEXT",
                 "NOT NULL REFERENCES config_pesavio(id_config_pesavio) ON UPDATE CASCADE"},
                {"produto_principal", "INTEGER", "NOT NULL DEFAULT 0"},
            }
        ),
        {},
        {},
        {}};
    return table;
}
