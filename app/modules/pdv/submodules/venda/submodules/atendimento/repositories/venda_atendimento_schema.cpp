/*
 * Describes the venda_atendimento table as data: its own columns go through schema::withBase, and
 * one index is added on the sale's id.
 */
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& vendaAtendimentoTable()
{
    // Built on the first call and kept, so the returned reference stays valid. ON UPDATE CASCADE
    // carries a changed sale, table or tab id into this row.
    static const schema::Table table{
        "venda_atendimento",
        schema::withBase(
            "venda_atendimento",
            {
                {"id_venda", "TEXT", "NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE"},
                {"id_mesa_config", "TEXT", "REFERENCES mesa_config(id_mesa_config) ON UPDATE CASCADE"},
                {"id_comanda_config", "TEXT", "REFERENCES comanda_config(id_comanda_config) ON UPDATE CASCADE"},
                // Always written, though the column allows NULL.
                {"identificador", "TEXT", {}},
                {"em_fechamento", "INTEGER", "NOT NULL DEFAULT 0"},
                {"versao", "INTEGER", "NOT NULL DEFAULT 1"},
            }
        ),
        {},
        // From an open sale to its attendance.
        {"CREATE INDEX idx_venda_atendimento_id_venda ON venda_atendimento (id_venda);"},
        {}};
    return table;
}
