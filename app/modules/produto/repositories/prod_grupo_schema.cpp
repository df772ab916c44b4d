/*
 * Builds the product group table with its one starting row, and the triggers that act on later
 * writes. Deleting a group here means filling data_hora_deletado, so the name check looks at live
 * rows and the in-use check reacts to that column being updated. RAISE(ABORT) undoes the offending
 * statement and hands its text to the caller as the error. A last trigger puts changed groups into
 * sincronizacao_ifood.
 */
#include "modules/produto/repositories/prod_grupo_schema.h"

#include "modules/produto/repositories/catalogo_schema_sql.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/uuid_generator.h"

using catalogo_sql::baseInativa;
using catalogo_sql::baseLocal;

// The static is built on the first call and the same object is returned afterwards. The last entry
// seeds the group "Geral"; the subgroup seed looks it up by that exact text, so both must change
// together.
const schema::Table& prodGrupoTable()
{
    static const schema::Table table{
        "prod_grupo",
        schema::withBase("prod_grupo",
                         {
                             {"descricao", "TEXT", "NOT NULL"},
                             {"id_prod_grupo_ifood", "TEXT", {}},
                         }),
        {},
        {},
        [](Batch& b) {
            b.add(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES (?, ?, ?)"),
                  {UuidGenerator::v1(), DbTime::nowText(), QStringLiteral("Geral")});
        }};
    return table;
}

void createProdGrupoTriggers(Batch& batch)
{
    // %1 takes the baseLocal() condition and %2 an optional exclusion. Names are compared trimmed
    // but case-sensitive: " Geral " clashes with "Geral", "geral" does not.
    const QString mesmaDescricao = QStringLiteral(
        "SELECT RAISE(ABORT, 'Já existe um grupo cadastrado com esta descrição.') WHERE %1 AND EXISTS (SELECT 1 FROM prod_grupo "
        "WHERE prod_grupo.data_hora_deletado IS NULL%2 AND TRIM(prod_grupo.descricao) = TRIM(new.descricao)); ");
    // Before an insert the new row is not in the table yet, so %2 stays empty.
    batch.add(QStringLiteral("CREATE TRIGGER prod_grupo_insert_validate BEFORE INSERT ON prod_grupo "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              mesmaDescricao.arg(baseLocal(), QString()) + QStringLiteral("END"));
    // After an update the table already holds the new values, so without the id exclusion a group
    // would clash with itself on every save.
    batch.add(QStringLiteral("CREATE TRIGGER prod_grupo_update_validate AFTER UPDATE ON prod_grupo "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              mesmaDescricao.arg(baseLocal(), QStringLiteral(" AND prod_grupo.id_prod_grupo <> new.id_prod_grupo")) +
              QStringLiteral("END"));
    // Only products that are not deleted hold a group back.
    batch.add(QStringLiteral("CREATE TRIGGER prod_grupo_delete_validate AFTER UPDATE OF data_hora_deletado ON prod_grupo "
                             "WHEN new.data_hora_deletado IS NOT NULL BEGIN "
                             "SELECT RAISE(ABORT, 'Há produto(s) utilizando este grupo.') WHERE ") +
              baseLocal() +
              QStringLiteral(" AND EXISTS (SELECT 1 FROM produto WHERE produto.id_prod_grupo = new.id_prod_grupo "
                             "AND produto.data_hora_deletado IS NULL); END"));
    // The update that gives a live group its first iFood id is the synchronisation recording
    // its own result: it queues nothing.
    batch.add(QStringLiteral("CREATE TRIGGER prod_grupo_sincronizacao_ifood_update "
                             "AFTER UPDATE OF data_hora_ultima_alteracao, data_hora_deletado ON prod_grupo WHEN ") +
              baseInativa() +
              QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM sincronizacao_ifood WHERE sincronizacao_ifood.nome_entidade = "
                             "'prod_grupo' AND sincronizacao_ifood.id_entidade = new.id_prod_grupo) "
                             "AND (NOT (new.data_hora_deletado IS NULL AND old.id_prod_grupo_ifood IS NULL "
                             "AND new.id_prod_grupo_ifood IS NOT NULL) OR old.id_prod_grupo_ifood IS NOT NULL) BEGIN "
                             "INSERT INTO sincronizacao_ifood (id_entidade, nome_entidade) "
                             "SELECT DISTINCT produto.id_prod_grupo, 'prod_grupo' FROM produto WHERE produto.id_prod_grupo = "
                             "new.id_prod_grupo AND produto.tipo_produto_composicao = 1 AND produto.vendido_no_ifood = 1; END"));
}
