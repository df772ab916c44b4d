/*
 * Describes the produto table and queues the SQLite triggers that keep its rules inside the
 * database, so they act on statements from whichever code writes the table. One function hands out
 * the column list; the other adds CREATE TRIGGER texts to the caller's batch, which must run once
 * the table exists. The guards and the label-scale generator carry the baseLocal condition, the
 * iFood queue triggers the baseInativa one. A guard refuses a write with RAISE(ABORT), which
 * undoes the whole statement. The generator writes back to produto, so its result passes through
 * the update triggers too.
 */
#include "modules/produto/repositories/produto_schema.h"

#include "modules/produto/repositories/catalogo_schema_sql.h"

using catalogo_sql::baseInativa;
using catalogo_sql::baseLocal;

// Built on the first call and kept for the life of the program, so callers may hold the reference.
// The triggers below also use id_produto, data_hora_deletado and data_hora_ultima_alteracao, which
// this list does not name: withBase has to supply them.
const schema::Table& produtoTable()
{
    static const schema::Table table{
        "produto",
        schema::withBase(
            "produto",
            {
                {"descricao", "TEXT", "NOT NULL"},
                {"id_prod_unidade", "TEXT", "NOT NULL REFERENCES prod_unidade(id_prod_unidade) ON UPDATE CASCADE"},
                {"id_prod_subgrupo", "TEXT", "NOT NULL REFERENCES prod_subgrupo(id_prod_subgrupo) ON UPDATE CASCADE"},
                {"id_prod_grupo", "TEXT", "NOT NULL REFERENCES prod_grupo(id_prod_grupo) ON UPDATE CASCADE"},
                {"preco_custo", "REAL", "NOT NULL DEFAULT 0"},
                {"outros_custos", "REAL", "NOT NULL DEFAULT 0"},
                {"margem", "DOUBLE", "NOT NULL DEFAULT 0"},
                {"producao_propria", "INTEGER", "NOT NULL DEFAULT 0"},
                {"produto_financeiro", "INTEGER", "NOT NULL DEFAULT 0"},
                {"preco_venda", "REAL", "NOT NULL DEFAULT 0"},
                {"qtd_estoque", "DOUBLE", {}},
                {"qtd_estoque_minimo", "DOUBLE", {}},
                {"cst_icms", "TEXT", {}},
                {"p_red_bc_efet_icms", "REAL", {}},
                {"p_aliq_efet_icms", "REAL", {}},
                {"cst_pis_cofins", "TEXT", {}},
                {"ncm", "TEXT", {}},
                {"ex_tipi", "TEXT", {}},
                {"cest", "TEXT", {}},
                {"origem_mercadoria", "INTEGER", "NOT NULL"},
                {"codigo_produto", "INTEGER", "NOT NULL"},
                {"codigo_produto_balanca_etiquetadora", "INTEGER", {}},
                {"codigo_produto_balanca_etiquetadora_habilitado", "INTEGER", "NOT NULL DEFAULT 0"},
                {"vendido_no_ifood", "INTEGER", {}},
                {"id_produto_ifood", "TEXT", {}},
                {"vendido_no_catalogo", "INTEGER", "NOT NULL DEFAULT 0"},
                {"exibido_no_menu_digital", "INTEGER", "NOT NULL DEFAULT 0"},
                {"descricao_detalhada", "TEXT", {}},
                {"limite_sabores", "INTEGER", {}},
                {"forma_calculo_multissabor", "INTEGER", {}},
                {"tipo_produto_composicao", "INTEGER", "NOT NULL DEFAULT 1"},
                {"id_config_ponto_impressao", "TEXT",
                 "REFERENCES config_ponto_impressao(id_config_ponto_impressao) ON UPDATE CASCADE"},
                {"ingredientes", "TEXT", {}},
                {"modo_preparo", "TEXT", {}},
            }),
        {},
        {},
        {}};
    return table;
}

// The statements are plain CREATE TRIGGER, without IF NOT EXISTS, so a second run over the same
// database fails unless the triggers were dropped first. A column renamed in produtoTable must be
// renamed in these texts as well, since nothing ties the two together at compile time.
void createProdutoTriggers(Batch& batch)
{
    // A piece of SQL, not a value: it is pasted into WHERE clauses and WHEN clauses alike, so it
    // must stay a complete condition that can be joined with AND.
    const QString local = baseLocal();
    auto add = [&batch](const QString& sql) { batch.add(sql); };

    // The update guards name the columns they check: a stock movement (an UPDATE of qtd_estoque
    // only) never runs them, so products that came from the server sharing a description and
    // unit still move stock.
    const QString descricao = QStringLiteral(
        "SELECT RAISE(ABORT, 'Já existe um produto cadastrado com esta descrição e unidade.') WHERE %1 AND EXISTS (SELECT 1 "
        "FROM produto WHERE produto.data_hora_deletado IS NULL%2 AND TRIM(produto.descricao) = TRIM(new.descricao) "
        "AND produto.id_prod_unidade = new.id_prod_unidade); ");
    // Before the insert the new row is not in the table yet, so no exclusion of its own id is
    // needed and the second placeholder stays empty. TRIM makes "Suco " and "Suco" of one unit
    // collide, while "SUCO" passes because the comparison is case-sensitive.
    add(QStringLiteral("CREATE TRIGGER produto_insert_validate BEFORE INSERT ON produto WHEN new.data_hora_deletado IS NULL "
                       "BEGIN ") +
        descricao.arg(local, QString()) + QStringLiteral("END"));
    // After the update the table already holds the new values, so the row would find itself
    // without the id exclusion. data_hora_deletado is in the column list so that bringing back a
    // deleted product is checked against the live ones again.
    add(QStringLiteral("CREATE TRIGGER produto_update_validate AFTER UPDATE OF descricao, id_prod_unidade, data_hora_deletado "
                       "ON produto WHEN new.data_hora_deletado IS NULL BEGIN ") +
        descricao.arg(local, QStringLiteral(" AND produto.id_produto <> new.id_produto")) + QStringLiteral("END"));

    // A product of type 1 is queued under its own id, one of another type under its subgroup: a
    // type 2 product in subgroup S gives the pair ('prod_subgrupo', S). A null vendido_no_ifood
    // does not satisfy the condition, so it queues nothing.
    add(QStringLiteral("CREATE TRIGGER produto_sincronizacao_ifood_insert AFTER INSERT ON produto WHEN ") + baseInativa() +
        QStringLiteral(" AND new.data_hora_deletado IS NULL AND new.vendido_no_ifood = 1 BEGIN "
                       "INSERT INTO sincronizacao_ifood (nome_entidade, id_entidade) VALUES ("
                       "CASE WHEN new.tipo_produto_composicao = 1 THEN 'produto' ELSE 'prod_subgrupo' END, "
                       "CASE WHEN new.tipo_produto_composicao = 1 THEN new.id_produto ELSE new.id_prod_subgrupo END); END"));
    // Besides products on sale there, this lets through one being withdrawn (1 to 0) and one that
    // had an iFood id before the update. Reading the id from old means that an update which clears
    // it still counts.
    const QString alteradoNoIfood = QStringLiteral(
        "(new.vendido_no_ifood = 1 OR (old.vendido_no_ifood = 1 AND new.vendido_no_ifood = 0) "
        "OR old.id_produto_ifood IS NOT NULL)");
    // UPDATE OF fires when a listed column is named in the SET clause, even if its value stays the
    // same, so a statement that sets only qtd_estoque queues nothing. NOT EXISTS keeps repeated
    // edits from piling up rows: a product already waiting is not added again.
    add(QStringLiteral("CREATE TRIGGER produto_sincronizacao_ifood_update AFTER UPDATE OF data_hora_ultima_alteracao, "
                       "data_hora_deletado ON produto WHEN ") +
        baseInativa() +
        QStringLiteral(" AND old.tipo_produto_composicao = 1 AND NOT EXISTS (SELECT 1 FROM sincronizacao_ifood WHERE "
                       "sincronizacao_ifood.nome_entidade = 'produto' AND sincronizacao_ifood.id_entidade = new.id_produto) "
                       "AND ") +
        alteradoNoIfood +
        QStringLiteral(" BEGIN INSERT INTO sincronizacao_ifood (nome_entidade, id_entidade) VALUES ('produto', "
                       "new.id_produto); END"));
    // The same for type 2 products, but the queue entry is the subgroup: when two such products of
    // one subgroup change, the second finds the entry and adds none. The type is read from old,
    // the subgroup from new, so a product that moves queues its destination.
    add(QStringLiteral("CREATE TRIGGER produto_multissabor_sincronizacao_ifood_update AFTER UPDATE OF "
                       "data_hora_ultima_alteracao, data_hora_deletado ON produto WHEN ") +
        baseInativa() +
        QStringLiteral(" AND old.tipo_produto_composicao = 2 AND NOT EXISTS (SELECT 1 FROM sincronizacao_ifood WHERE "
                       "sincronizacao_ifood.nome_entidade = 'prod_subgrupo' AND sincronizacao_ifood.id_entidade = "
                       "new.id_prod_subgrupo) AND ") +
        alteradoNoIfood +
        QStringLiteral(" BEGIN INSERT INTO sincronizacao_ifood (nome_entidade, id_entidade) VALUES ('prod_subgrupo', "
                       "new.id_prod_subgrupo); END"));

    // Product numbers stay taken by deleted products.
    const QString codigo = QStringLiteral(
        "SELECT RAISE(ABORT, 'Já existe um produto cadastrado com este código.') WHERE %1 AND EXISTS (SELECT 1 FROM produto "
        "WHERE produto.codigo_produto = new.codigo_produto%2); ");
    // There is no filter on data_hora_deletado here, neither for the rows searched nor for the new
    // one; that is what keeps the number of a deleted product reserved.
    add(QStringLiteral("CREATE TRIGGER produto_codigo_duplicado_insert_validate BEFORE INSERT ON produto BEGIN ") +
        codigo.arg(local, QString()) + QStringLiteral("END"));
    // The id exclusion lets a full save that writes the unchanged number pass: product 15 saved
    // again as 15 would otherwise collide with itself.
    add(QStringLiteral("CREATE TRIGGER produto_codigo_duplicado_update_validate BEFORE UPDATE OF codigo_produto ON produto "
                       "BEGIN ") +
        codigo.arg(local, QStringLiteral(" AND produto.id_produto <> new.id_produto")) + QStringLiteral("END"));

    // The next label-scale code: one more than the largest (deleted rows included) while that
    // fits in 6 digits, else the smallest free code from 1 (a free code is 1 or follows a
    // used one); none when all are taken.
    const QString gerar = QStringLiteral(
        " WHEN new.codigo_produto_balanca_etiquetadora_habilitado = 1 AND new.codigo_produto_balanca_etiquetadora IS NULL "
        "AND %1 BEGIN UPDATE produto SET codigo_produto_balanca_etiquetadora = (SELECT CASE "
        "WHEN COALESCE(MAX(p.codigo_produto_balanca_etiquetadora), 0) + 1 <= 999999 "
        "THEN COALESCE(MAX(p.codigo_produto_balanca_etiquetadora), 0) + 1 "
        "ELSE (SELECT MIN(livre.codigo) FROM (SELECT 1 AS codigo UNION ALL SELECT q.codigo_produto_balanca_etiquetadora + 1 "
        "FROM produto q WHERE q.codigo_produto_balanca_etiquetadora IS NOT NULL) livre WHERE livre.codigo BETWEEN 1 AND "
        "999999 AND NOT EXISTS (SELECT 1 FROM produto r WHERE r.codigo_produto_balanca_etiquetadora = livre.codigo)) END "
        "FROM produto p) WHERE produto.id_produto = new.id_produto; END");
    // Runs after the insert because the UPDATE needs the row to exist; its own null code is
    // ignored by MAX. With codes 1, 2 and 5 the result is 6, and with no codes it is 1. With 1, 2
    // and 999999 the candidates are 1, 2, 3 and 1000000, of which 3 is the smallest free one in
    // range.
    add(QStringLiteral("CREATE TRIGGER gerar_codigo_produto_balanca_etiquetadora_automatico_insert AFTER INSERT ON produto") +
        gerar.arg(local));
    // Covers a product whose flag is switched on later, and one whose code is cleared while the
    // flag stays on: it gets a new code. Once a code is written the IS NULL test is false, so the
    // generator's own UPDATE does not generate another.
    add(QStringLiteral("CREATE TRIGGER gerar_codigo_produto_balanca_etiquetadora_automatico_update AFTER UPDATE OF "
                       "codigo_produto_balanca_etiquetadora_habilitado, codigo_produto_balanca_etiquetadora ON produto") +
        gerar.arg(local));

    // The duplicate test comes first in the CASE, so a code that fails both tests reports the
    // duplicate. Only live products are searched, so a typed code may repeat that of a deleted
    // product, though the generator avoids those. LENGTH counts the digits: 999999 passes, 1000000
    // is refused.
    const QString balanca = QStringLiteral(
        " WHEN new.codigo_produto_balanca_etiquetadora_habilitado = 1 AND new.codigo_produto_balanca_etiquetadora IS NOT NULL "
        "AND %1 BEGIN SELECT CASE WHEN EXISTS (SELECT 1 FROM produto WHERE produto.data_hora_deletado IS NULL AND "
        "produto.id_produto <> new.id_produto AND produto.codigo_produto_balanca_etiquetadora = "
        "new.codigo_produto_balanca_etiquetadora) THEN RAISE(ABORT, 'Código do produto da balança etiquetadora já existe. "
        "Por favor, insira um código único.') WHEN LENGTH(new.codigo_produto_balanca_etiquetadora) > 6 THEN RAISE(ABORT, "
        "'O código do produto da balança etiquetadora não pode ter mais que 6 caracteres.') END; END");
    // Sees only codes supplied with the insert. A generated one is still null in new here, and is
    // checked by the update trigger when the generator writes it.
    add(QStringLiteral("CREATE TRIGGER codigo_produto_balanca_etiquetadora_insert_validate AFTER INSERT ON produto") +
        balanca.arg(local));
    // Listing data_hora_deletado makes a restored product prove its code again, since another may
    // have taken it meanwhile.
    add(QStringLiteral("CREATE TRIGGER codigo_produto_balanca_etiquetadora_update_validate AFTER UPDATE OF "
                       "codigo_produto_balanca_etiquetadora_habilitado, codigo_produto_balanca_etiquetadora, "
                       "data_hora_deletado ON produto") +
        balanca.arg(local));

    // Products offered by the weighing app keep a whole or a fractional unit, and stay.
    const QString pesavio = QStringLiteral(
        "EXISTS (SELECT 1 FROM pesavio_produto WHERE pesavio_produto.data_hora_deletado IS NULL AND "
        "pesavio_produto.id_produto_vendido = old.id_produto)");
    // The decimal places of one unit, used for both the old and the new one. An unknown unit gives
    // null, which leaves the comparisons below unsatisfied.
    const QString casas = QStringLiteral("(SELECT numero_casas_decimais FROM prod_unidade WHERE id_prod_unidade = %1)");
    // Only a change between no decimals and some decimals is refused: 3 to 0 and 0 to 3 abort,
    // while 3 to 2 or 0 to 0 passes.
    add(QStringLiteral("CREATE TRIGGER produto_pesavio_update_validate BEFORE UPDATE OF id_prod_unidade ON produto "
                       "WHEN new.id_prod_unidade <> old.id_prod_unidade AND ") +
        pesavio + QStringLiteral(" AND ") + local + QStringLiteral(" AND ((") +
        casas.arg(QStringLiteral("old.id_prod_unidade")) + QStringLiteral(" >= 1 AND ") +
        casas.arg(QStringLiteral("new.id_prod_unidade")) + QStringLiteral(" = 0) OR (") +
        casas.arg(QStringLiteral("old.id_prod_unidade")) + QStringLiteral(" = 0 AND ") +
        casas.arg(QStringLiteral("new.id_prod_unidade")) +
        QStringLiteral(" >= 1)) BEGIN SELECT RAISE(ABORT, 'Não é permitido alterar a unidade de um produto vinculado ao "
                       "Pesavio.'); END"));
    // Deleting a product here means an UPDATE that sets data_hora_deletado, hence a guard on that
    // column. The product can go once its pesavio_produto rows are themselves marked deleted.
    add(QStringLiteral("CREATE TRIGGER produto_pesavio_delete_validate BEFORE UPDATE OF data_hora_deletado ON produto "
                       "WHEN new.data_hora_deletado IS NOT NULL AND ") +
        pesavio + QStringLiteral(" AND ") + local +
        QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'Não é permitido excluir um produto que está vinculado ao Pesavio.'); END"));
}
