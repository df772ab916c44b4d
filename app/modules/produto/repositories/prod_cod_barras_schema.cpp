/*
 * Defines the barcode table and the triggers that stop a code from being live twice. The check
 * sits in the database and is skipped while the centralised base is active.
 */
#include "modules/produto/repositories/prod_cod_barras_schema.h"

#include "modules/produto/repositories/catalogo_schema_sql.h"

const schema::Table& prodCodBarrasTable()
{
    static const schema::Table table{
        "prod_cod_barras",
        schema::withBase("prod_cod_barras",
                         {
                             {"codigo_barra", "TEXT", "NOT NULL"},
                             {"id_produto", "TEXT", "NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE"},
                         }),
        {},
        // The product query reads a product's codes, and the counter finds a product by its code.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prod_cod_barras_id_produto ON prod_cod_barras (id_produto)"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prod_cod_barras_codigo_barra ON prod_cod_barras (codigo_barra)")},
        {}};
    return table;
}

void createProdCodBarrasTriggers(Batch& batch)
{
    // %1 takes the local-mode condition and %2 an optional exclusion. The lookup does not compare
    // products, so a code repeated within one product is refused too. Codes of deleted rows are
    // free to be used again.
    const QString regra = QStringLiteral(
        "SELECT RAISE(ABORT, 'O código de barras já está cadastrado em outro produto.') WHERE %1 AND EXISTS (SELECT 1 FROM "
        "prod_cod_barras WHERE prod_cod_barras.data_hora_deletado IS NULL%2 AND prod_cod_barras.codigo_barra = "
        "new.codigo_barra); ");
    // Before an insert the new row is not in the table yet, so no exclusion is needed.
    batch.add(QStringLiteral("CREATE TRIGGER IF NOT EXISTS prod_cod_barras_insert_validate BEFORE INSERT ON prod_cod_barras "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              regra.arg(catalogo_sql::baseLocal(), QString()) + QStringLiteral("END"));
    // After an update the table already holds the new values, so without leaving out its own id
    // each live row would find itself and abort. Clearing data_hora_deletado also passes through
    // here, so a revived code is checked again.
    batch.add(QStringLiteral("CREATE TRIGGER IF NOT EXISTS prod_cod_barras_update_validate AFTER UPDATE ON prod_cod_barras "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              regra.arg(catalogo_sql::baseLocal(),
                        QStringLiteral(" AND prod_cod_barras.id_prod_cod_barras <> new.id_prod_cod_barras")) +
              QStringLiteral("END"));
}
