/*
 * Describes the supplier table as data and adds the two triggers that guard against duplicates.
 * The checks run inside SQLite, so they apply to inserts and updates whichever code sends them.
 * They read the table's columns by name, so a renamed column must be changed in both places.
 */
#include "modules/fornecedor/repositories/fornecedor_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& fornecedorTable()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const schema::Table table{
        "fornecedor",
        schema::withBase(
            "fornecedor",
            {
                {"razao_social", "TEXT", "NOT NULL"},
                {"nome_fantasia", "TEXT", "NOT NULL"},
                {"cpf_cnpj", "TEXT", "NOT NULL"},
                {"inscricao_estadual", "TEXT", {}},
                {"fone", "TEXT", {}},
                {"logradouro", "TEXT", {}},
                {"numero", "TEXT", {}},
                {"cep", "TEXT", {}},
                {"complemento", "TEXT", {}},
                {"bairro", "TEXT", {}},
                {"id_cidade", "TEXT", "REFERENCES cidade(id_cidade) ON UPDATE CASCADE"},
            }
        ),
        {},
        {},
        {}};
    return table;
}

// The key is the pair (CPF/CNPJ, state registration), both trimmed, among live suppliers. A
// supplier without a state registration never conflicts: comparing with NULL is never true.
void createFornecedorTriggers(Batch& batch)
{
    // The SELECT reaches RAISE only when EXISTS finds a match; ABORT then undoes the statement and
    // passes on the message. TRIM removes outer spaces alone: " 123" equals "123", but "12.3" does
    // not. A row inserted as already deleted skips the check.
    batch.add(
        "CREATE TRIGGER fornecedor_insert_validate BEFORE INSERT ON fornecedor "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Já existe um fornecedor cadastrado com este CPF/CNPJ.') "
        "WHERE EXISTS (SELECT 1 FROM fornecedor WHERE TRIM(fornecedor.cpf_cnpj) = TRIM(new.cpf_cnpj) "
        "AND TRIM(fornecedor.inscricao_estadual) = TRIM(new.inscricao_estadual) "
        "AND fornecedor.data_hora_deletado IS NULL); "
        "END"
    );
    // The id comparison leaves out the row being updated, which would otherwise conflict with
    // itself on an ordinary save. Marking a supplier as deleted skips the check, while clearing
    // its deletion time runs it again.
    batch.add(
        "CREATE TRIGGER fornecedor_update_validate BEFORE UPDATE ON fornecedor "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Já existe um fornecedor cadastrado com este CPF/CNPJ.') "
        "WHERE EXISTS (SELECT 1 FROM fornecedor WHERE TRIM(fornecedor.cpf_cnpj) = TRIM(new.cpf_cnpj) "
        "AND TRIM(fornecedor.inscricao_estadual) = TRIM(new.inscricao_estadual) "
        "AND fornecedor.data_hora_deletado IS NULL AND fornecedor.id_fornecedor <> new.id_fornecedor); "
        "END"
    );
}
