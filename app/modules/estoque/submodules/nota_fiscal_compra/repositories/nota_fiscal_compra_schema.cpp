/*
 * Defines the nota_fiscal_compra table for SQLite: its columns, its indexes and the triggers that
 * guard its rows. The table description is built on the first call and shared from then on, while
 * the triggers are separate statements queued on a batch that must run once the table exists.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& notaFiscalCompraTable()
{
    static const schema::Table table{
        "nota_fiscal_compra",
        schema::withBase(
            "nota_fiscal_compra",
            {
                {"nome_fornecedor", "TEXT", "NOT NULL"},
                {"cpf_cnpj_fornecedor", "TEXT", "NOT NULL"},
                {"chave_acesso", "TEXT", "NOT NULL"},
                {"serie", "INTEGER", "NOT NULL"},
                {"numero", "INTEGER", "NOT NULL"},
                {"data_hora_emissao", "TEXT", "NOT NULL"},
                {"xml_compactado", "BLOB", {}},
                {"situacao", "INTEGER", "NOT NULL"},
                {"valor_total", "REAL", "NOT NULL"},
                {"manifestacao_realizada", "INTEGER", "NOT NULL"},
            }
        ),
        {},
        // The list is read newest issue first; the duplicate-key triggers look keys up trimmed.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nota_fiscal_compra_data_hora_emissao ON nota_fiscal_compra (data_hora_emissao)"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nota_fiscal_compra_chave_acesso ON nota_fiscal_compra (TRIM(chave_acesso))")},
        {}};
    return table;
}

// One live invoice per access key (trimmed); a soft-deleted invoice gives up its stored XML.
void createNotaFiscalCompraTriggers(Batch& batch)
{
    // A row inserted as already deleted skips the check. With a live "123 " stored, inserting
    // "123" aborts. The TRIM expression has to stay the same as in the index, or SQLite cannot use
    // it for this search.
    batch.add(
        "CREATE TRIGGER nota_fiscal_compra_insert_validate BEFORE INSERT ON nota_fiscal_compra "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Nota fiscal já importada.') "
        "WHERE EXISTS (SELECT 1 FROM nota_fiscal_compra WHERE nota_fiscal_compra.data_hora_deletado IS NULL "
        "AND TRIM(nota_fiscal_compra.chave_acesso) = TRIM(new.chave_acesso)); "
        "END"
    );
    // Names no column, so it runs on every update that leaves the row live, including one that
    // restores a deleted invoice. The id test keeps the row from being taken for its own
    // duplicate.
    batch.add(
        "CREATE TRIGGER nota_fiscal_compra_update_validate BEFORE UPDATE ON nota_fiscal_compra "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Nota fiscal já importada.') "
        "WHERE EXISTS (SELECT 1 FROM nota_fiscal_compra WHERE nota_fiscal_compra.data_hora_deletado IS NULL "
        "AND nota_fiscal_compra.id_nota_fiscal_compra <> new.id_nota_fiscal_compra "
        "AND TRIM(nota_fiscal_compra.chave_acesso) = TRIM(new.chave_acesso)); "
        "END"
    );
    // The inner UPDATE touches only xml_compactado, so it does not fire this trigger again, and
    // the validation above skips it because the row is already deleted. Restoring the invoice
    // later does not bring its XML back.
    batch.add(
        "CREATE TRIGGER nota_fiscal_compra_delete AFTER UPDATE OF data_hora_deletado ON nota_fiscal_compra "
        "WHEN new.data_hora_deletado IS NOT NULL BEGIN "
        "UPDATE nota_fiscal_compra SET xml_compactado = NULL "
        "WHERE nota_fiscal_compra.id_nota_fiscal_compra = new.id_nota_fiscal_compra; "
        "END"
    );
}
