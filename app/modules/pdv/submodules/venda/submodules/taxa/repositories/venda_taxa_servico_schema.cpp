/*
 * Defines the table that keeps the service fees of each sale. Name, kind and amounts are stored in
 * the row itself, next to the reference to the configured fee, so reading a sale's fees does not
 * depend on the current configuration.
 */
#include "modules/pdv/submodules/venda/submodules/taxa/repositories/venda_taxa_servico_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& vendaTaxaServicoTable()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const schema::Table table{
        "venda_taxa_servico",
        schema::withBase(
            "venda_taxa_servico",
            {
                {"id_venda", "TEXT", "NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE"},
                {"id_taxa_servico", "TEXT", "NOT NULL REFERENCES taxa_servico(id_taxa_servico) ON UPDATE CASCADE"},
                {"nome", "TEXT", "NOT NULL"},
                {"tipo", "INTEGER", "NOT NULL"},
                {"valor", "REAL", "NOT NULL DEFAULT 0"},
                {"valor_total", "REAL", "NOT NULL DEFAULT 0"},
                {"obrigatoria", "INTEGER", "NOT NULL DEFAULT 0"},
                {"gorjeta", "INTEGER", "NOT NULL DEFAULT 0"},
                {"selecionada", "INTEGER", "NOT NULL DEFAULT 0"},
            }
        ),
        {},
        // A sale read whole joins its service fees by sale.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_venda_taxa_servico_id_venda ON venda_taxa_servico (id_venda)")},
        {}};
    return table;
}
