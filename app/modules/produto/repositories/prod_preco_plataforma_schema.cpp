/*
 * Defines the table of platform prices and the triggers that keep it consistent with itself and
 * with the product. Two triggers reject a second live price for the same product and platform,
 * unless base_centralizada has an active row. The third sits on produto and marks prices as
 * deleted when their platform is switched off there.
 */
#include "modules/produto/repositories/prod_preco_plataforma_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& prodPrecoPlataformaTable()
{
    // Where foreign keys are enforced, a changed product id is carried into its prices by the
    // cascade.
    static const schema::Table table{
        QStringLiteral("prod_preco_plataforma"),
        schema::withBase(QStringLiteral("prod_preco_plataforma"),
                         {
                             {QStringLiteral("plataforma_venda"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("preco_venda"), QStringLiteral("REAL"), QStringLiteral("NOT NULL DEFAULT 0")},
                             {QStringLiteral("id_produto"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE")},
                         }),
        {},
        // The product query reads a product's prices.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prod_preco_plataforma_id_produto ON prod_preco_plataforma "
                        "(id_produto)")},
        {},
    };
    return table;
}

// The trigger on produto pairs platform 0 with vendido_no_catalogo, 1 with exibido_no_menu_digital
// and 2 with vendido_no_ifood. With only the last at 0, a product's live price for platform 2 is
// retired and the other two stay. Switching the platform on again does not bring the price back.
void createProdPrecoPlataformaTriggers(Batch& batch)
{
    // With a live price for platform 1, another insert for 1 aborts and one for 2 passes. An empty
    // base_centralizada leaves the check on.
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_preco_diferente_insert BEFORE INSERT ON prod_preco_plataforma FOR EACH ROW "
        "WHEN EXISTS (SELECT 1 FROM prod_preco_plataforma WHERE data_hora_deletado IS NULL "
        "AND id_produto = NEW.id_produto AND plataforma_venda = NEW.plataforma_venda) "
        "AND NOT EXISTS (SELECT 1 FROM base_centralizada WHERE ativada = 1) "
        "BEGIN SELECT RAISE(ABORT, 'Esse produto já possui um preço diferente para essa plataforma.'); END"));
    // Runs when an update sets data_hora_deletado and leaves the row live, as when a deleted price
    // is restored. The row's own id is excluded because it may already be live. Retiring a price
    // fills the column, so it passes.
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_preco_diferente_update BEFORE UPDATE OF data_hora_deletado ON prod_preco_plataforma FOR EACH ROW "
        "WHEN NEW.data_hora_deletado IS NULL "
        "AND EXISTS (SELECT 1 FROM prod_preco_plataforma WHERE data_hora_deletado IS NULL "
        "AND id_produto = NEW.id_produto AND plataforma_venda = NEW.plataforma_venda "
        "AND id_prod_preco_plataforma <> NEW.id_prod_preco_plataforma) "
        "AND NOT EXISTS (SELECT 1 FROM base_centralizada WHERE ativada = 1) "
        "BEGIN SELECT RAISE(ABORT, 'Esse produto já possui um preço diferente para essa plataforma.'); END"));
    // Always runs, also for product rows written by synchronisation.
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_preco_diferente_delete AFTER UPDATE ON produto FOR EACH ROW BEGIN "
        "UPDATE prod_preco_plataforma SET data_hora_deletado = datetime('now', 'localtime') "
        "WHERE id_produto = NEW.id_produto AND data_hora_deletado IS NULL "
        "AND ((plataforma_venda = 0 AND NEW.vendido_no_catalogo = 0) "
        "OR (plataforma_venda = 1 AND NEW.exibido_no_menu_digital = 0) "
        "OR (plataforma_venda = 2 AND NEW.vendido_no_ifood = 0)); END"));
}
