/*
 * Describes the instituicao_financeira table and adds the two triggers that keep names and CNPJs
 * unique among live rows. The table description is built once and shared, while the triggers are
 * plain SQL added to the caller's batch. That SQL spells out table and column names, so a rename
 * has to be made in both places.
 */
#include "modules/administrativo/instituicao_financeira/repositories/instituicao_financeira_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& instituicaoFinanceiraTable()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const schema::Table table{
        "instituicao_financeira",
        schema::withBase(
            "instituicao_financeira",
            {
                {"nome", "TEXT", "NOT NULL"},
                {"cnpj", "TEXT", "NOT NULL"},
                {"padrao", "INTEGER", "NOT NULL DEFAULT 0"},
            }
        ),
        {},
        {},
        {}};
    return table;
}

// Only rows that stay live are tested, against the other live rows; the name comes first.
// The update message says "com o nome", unlike the insert's.
void createInstituicaoFinanceiraTriggers(Batch& batch)
{
    // TRIM ignores outer spaces on both sides, but case still counts: ' Banco A' clashes with
    // 'Banco A', while 'BANCO A' does not.
    batch.add(
        "CREATE TRIGGER instituicao_financeira_insert_validate BEFORE INSERT ON instituicao_financeira "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Já existe uma instituição financeira cadastrada com este nome.') "
        "WHERE EXISTS (SELECT 1 FROM instituicao_financeira WHERE instituicao_financeira.data_hora_deletado IS NULL "
        "AND TRIM(instituicao_financeira.nome) = TRIM(new.nome)); "
        "SELECT RAISE(ABORT, 'Já existe uma instituição financeira cadastrada com este CNPJ.') "
        "WHERE EXISTS (SELECT 1 FROM instituicao_financeira WHERE instituicao_financeira.data_hora_deletado IS NULL "
        "AND TRIM(instituicao_financeira.cnpj) = TRIM(new.cnpj)); "
        "END"
    );
    // The id test leaves out the row being updated, which would otherwise clash with its own
    // stored name. WHEN looks at the new values: an update that sets the deletion time is not
    // checked, and one that clears it is checked like any live row.
    batch.add(
        "CREATE TRIGGER instituicao_financeira_update_validate BEFORE UPDATE ON instituicao_financeira "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Já existe uma instituição financeira cadastrada com o nome.') "
        "WHERE EXISTS (SELECT 1 FROM instituicao_financeira WHERE instituicao_financeira.data_hora_deletado IS NULL "
        "AND instituicao_financeira.id_instituicao_financeira <> new.id_instituicao_financeira "
        "AND TRIM(instituicao_financeira.nome) = TRIM(new.nome)); "
        "SELECT RAISE(ABORT, 'Já existe uma instituição financeira cadastrada com este CNPJ.') "
        "WHERE EXISTS (SELECT 1 FROM instituicao_financeira WHERE instituicao_financeira.data_hora_deletado IS NULL "
        "AND instituicao_financeira.id_instituicao_financeira <> new.id_instituicao_financeira "
        "AND TRIM(instituicao_financeira.cnpj) = TRIM(new.cnpj)); "
        "END"
    );
}
