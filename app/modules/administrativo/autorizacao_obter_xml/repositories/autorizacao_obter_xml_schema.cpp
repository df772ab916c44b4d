/*
 * Defines the authorisation table and the two triggers that keep each number unique among live
 * rows. The triggers abort the write with a message in Portuguese, so the rule holds for every
 * insert or update, whichever code issues it.
 */
#include "modules/administrativo/autorizacao_obter_xml/repositories/autorizacao_obter_xml_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& autorizacaoObterXmlTable()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const schema::Table table{
        "autorizacao_obter_xml",
        schema::withBase(
            "autorizacao_obter_xml",
            {
                {"cpf_cnpj", "TEXT", "NOT NULL"},
            }
        ),
        {},
        {},
        {}};
    return table;
}

// The text as stored, trimmed: the same number with and without punctuation is two entries.
void createAutorizacaoObterXmlTriggers(Batch& batch)
{
    // Neither side of the check counts deleted rows, so a number can be inserted again once its
    // old row carries a deletion time.
    batch.add(
        "CREATE TRIGGER autorizacao_obter_xml_insert_validate BEFORE INSERT ON autorizacao_obter_xml "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Já existe um CPF/CNPJ autorizado para obter os XML.') "
        "WHERE EXISTS (SELECT 1 FROM autorizacao_obter_xml WHERE TRIM(autorizacao_obter_xml.cpf_cnpj) = "
        "TRIM(new.cpf_cnpj) "
        "AND autorizacao_obter_xml.data_hora_deletado IS NULL); "
        "END"
    );
    // The row's old version is still in the table when this runs, so its own id is excluded;
    // otherwise saving an unchanged number would clash with itself. An update that sets the
    // deletion time skips the check, while one that clears it is checked again.
    batch.add(
        "CREATE TRIGGER autorizacao_obter_xml_update_validate BEFORE UPDATE ON autorizacao_obter_xml "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Já existe um CPF/CNPJ autorizado para obter os XML.') "
        "WHERE EXISTS (SELECT 1 FROM autorizacao_obter_xml WHERE TRIM(autorizacao_obter_xml.cpf_cnpj) = "
        "TRIM(new.cpf_cnpj) "
        "AND autorizacao_obter_xml.data_hora_deletado IS NULL "
        "AND autorizacao_obter_xml.id_autorizacao_obter_xml <> new.id_autorizacao_obter_xml); "
        "END"
    );
}
