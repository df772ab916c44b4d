/*
 * Defines the table that ties suppliers to products, along with the trigger on produto that keeps
 * it in step with product deletions.
 */
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& produtoFornecedorTable()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // trigger below needs data_hora_deletado, which is not among these five columns and so has to
    // come from withBase.
    static const schema::Table table{
        "produto_fornecedor",
        schema::withBase(
            "produto_fornecedor",
            {
                {"cpf_cnpj_fornecedor", "TEXT", "NOT NULL"},
                {"id_produto", "TEXT", "NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE"},
                {"unidade_nota", "TEXT", "NOT NULL"},
                {"quantidade_produto", "REAL", "NOT NULL"},
                {"codigo_produto_fornecedor", "TEXT", {}},
            }
        ),
        {},
        // The invoice matching reads every link of one supplier at once.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_produto_fornecedor_cpf_cnpj_fornecedor ON produto_fornecedor (cpf_cnpj_fornecedor)")},
        {}};
    return table;
}

// Soft-deleting a product soft-deletes its live links; links deleted earlier keep their time.
void createProdutoFornecedorTriggers(Batch& batch)
{
    // There is no IF NOT EXISTS, so a second run on the same database fails. Clearing the
    // product's deletion time does not fire it, so links stay deleted.
    batch.add(
        "CREATE TRIGGER produto_fornecedor_delete AFTER UPDATE OF data_hora_deletado ON produto "
        "WHEN new.data_hora_deletado IS NOT NULL BEGIN "
        "UPDATE produto_fornecedor SET data_hora_deletado = datetime('now', 'localtime') "
        "WHERE produto_fornecedor.id_produto = new.id_produto AND produto_fornecedor.data_hora_deletado IS NULL; "
        "END"
    );
}
