/*
 * Builds the subgroup table with its starting row, and the triggers for names, use and deletion. A
 * name has to be unique only inside its group. Deletion is a filled data_hora_deletado: one
 * trigger refuses it while live products use the subgroup, another passes it on to
 * prod_complemento. Both react to the same update, so when the first aborts, the work of the
 * second is undone with it.
 */
#include "modules/produto/repositories/prod_subgrupo_schema.h"

#include "modules/produto/repositories/catalogo_schema_sql.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/uuid_generator.h"

using catalogo_sql::baseLocal;

// The group table and its "Geral" row must exist before the seed runs. If the lookup finds no
// group it yields NULL, and the NOT NULL on id_prod_grupo makes the insert fail.
const schema::Table& prodSubgrupoTable()
{
    static const schema::Table table{
        "prod_subgrupo",
        schema::withBase("prod_subgrupo",
                         {
                             {"id_prod_grupo", "TEXT", "NOT NULL REFERENCES prod_grupo(id_prod_grupo) ON UPDATE CASCADE"},
                             {"descricao", "TEXT", "NOT NULL"},
                             {"id_prod_subgrupo_ifood", "TEXT", {}},
                             {"id_item_pizza_ifood", "TEXT", {}},
                             {"id_item_product_pizza_ifood", "TEXT", {}},
                             {"id_grupo_opcoes_tamanhos_pizza_ifood", "TEXT", {}},
                             {"id_grupo_opcoes_massas_pizza_ifood", "TEXT", {}},
                             {"id_grupo_opcoes_bordas_pizza_ifood", "TEXT", {}},
                             {"id_grupo_opcoes_sabores_pizza_ifood", "TEXT", {}},
                         }),
        {},
        {},
        [](Batch& b) {
            // Under the seed group, found by its name.
            b.add(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, descricao, id_prod_grupo) "
                                 "VALUES (?, ?, ?, (SELECT id_prod_grupo FROM prod_grupo WHERE descricao = ? LIMIT 1))"),
                  {UuidGenerator::v1(), DbTime::nowText(), QStringLiteral("Geral"), QStringLiteral("Geral")});
        }};
    return table;
}

void createProdSubgrupoTriggers(Batch& batch)
{
    // The group id is part of the comparison, so "Geral" may exist once in each group. %1 is the
    // baseLocal() condition, %2 the exclusion the update trigger needs.
    const QString mesmaDescricao = QStringLiteral(
        "SELECT RAISE(ABORT, 'Já existe um subgrupo cadastrado com esta descrição no mesmo grupo.') WHERE %1 AND EXISTS "
        "(SELECT 1 FROM prod_subgrupo WHERE prod_subgrupo.data_hora_deletado IS NULL%2 AND prod_subgrupo.id_prod_grupo = "
        "new.id_prod_grupo AND TRIM(prod_subgrupo.descricao) = TRIM(new.descricao)); ");
    // The row is not stored yet at this point, so there is nothing to exclude.
    batch.add(QStringLiteral("CREATE TRIGGER prod_subgrupo_insert_validate BEFORE INSERT ON prod_subgrupo "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              mesmaDescricao.arg(baseLocal(), QString()) + QStringLiteral("END"));
    // Listens to updates of any column, so moving a subgroup to a group that already has its name
    // is refused as well as a rename. The stored row already carries the new values and must be
    // left out by id.
    batch.add(QStringLiteral("CREATE TRIGGER prod_subgrupo_update_validate AFTER UPDATE ON prod_subgrupo "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              mesmaDescricao.arg(baseLocal(), QStringLiteral(" AND prod_subgrupo.id_prod_subgrupo <> new.id_prod_subgrupo")) +
              QStringLiteral("END"));
    // Refuses the deletion only under the baseLocal() condition; products already deleted do not
    // count.
    batch.add(QStringLiteral("CREATE TRIGGER IF NOT EXISTS prod_subgrupo_delete_validate AFTER UPDATE OF data_hora_deletado "
                             "ON prod_subgrupo WHEN new.data_hora_deletado IS NOT NULL BEGIN "
                             "SELECT RAISE(ABORT, 'Há produto(s) utilizando este subgrupo.') WHERE ") +
              baseLocal() +
              QStringLiteral(" AND EXISTS (SELECT 1 FROM produto WHERE produto.id_prod_subgrupo = new.id_prod_subgrupo "
                             "AND produto.data_hora_deletado IS NULL); END"));
    // Has no baseLocal() condition, so it also runs where the other checks are off. The test on
    // new.data_hora_deletado sits in the WHERE: restoring a subgroup fires the trigger but updates
    // nothing, and its add-on groups stay deleted. Those deleted earlier keep their own time.
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_subgrupo_delete_complemento AFTER UPDATE OF data_hora_deletado ON prod_subgrupo BEGIN "
        "UPDATE prod_complemento SET data_hora_deletado = DATETIME('now', 'localtime') "
        "WHERE new.data_hora_deletado IS NOT NULL AND prod_complemento.id_prod_subgrupo = new.id_prod_subgrupo "
        "AND prod_complemento.data_hora_deletado IS NULL; END"));
}
