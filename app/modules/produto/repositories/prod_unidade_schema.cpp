/*
 * Builds the table of units, fills it from a constant list and adds the triggers for names and
 * use. The list is turned into a single INSERT with bound values when the seed callback runs. That
 * INSERT is plain SQL and does not pass through the repository's validate(), so the list itself
 * has to respect the rules on decimals and weighing. Afterwards the triggers refuse repeated names
 * and the deletion of units in use.
 */
#include "modules/produto/repositories/prod_unidade_schema.h"

#include "modules/produto/repositories/catalogo_schema_sql.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/uuid_generator.h"

using catalogo_sql::baseLocal;

namespace {

// One row of the seed. pesadaNoCaixa is an int because it is bound directly to the INTEGER column
// as 0 or 1.
struct Unidade {
    const char16_t* descricao;
    int casasDecimais;
    int pesadaNoCaixa;
};

// Units with 0 decimals must keep the last value at 0, since validate() refuses whole units that
// are weighed; KG with 3 and 1 is allowed.
constexpr Unidade kUnidades[] = {
    {u"UN", 0, 0}, {u"KG", 3, 1}, {u"LT", 3, 1}, {u"MT", 2, 1},
    {u"MT\u00B2", 2, 1}, {u"MT\u00B3", 2, 1}, {u"PR", 0, 0}, {u"PC", 0, 0},
};

}  // namespace

const schema::Table& prodUnidadeTable()
{
    static const schema::Table table{
        "prod_unidade",
        schema::withBase("prod_unidade",
                         {
                             {"descricao", "TEXT", "NOT NULL"},
                             {"numero_casas_decimais", "INTEGER", "NOT NULL"},
                             {"pesada_no_caixa", "INTEGER", "NOT NULL DEFAULT 0"},
                         }),
        {},
        {},
        [](Batch& b) {
            // One statement, the same creation time for all.
            const QString agora = DbTime::nowText();
            // Placeholders and values grow together, five per unit, so the eight units give eight
            // groups and 40 arguments.
            QStringList linhas;
            QVariantList args;
            for (const Unidade& u : kUnidades) {
                linhas << QStringLiteral("(?, ?, ?, ?, ?)");
                // The order must follow the column list of the INSERT below. Each unit gets its
                // own id.
                args << UuidGenerator::v1() << agora << QString::fromUtf16(u.descricao) << u.casasDecimais << u.pesadaNoCaixa;
            }
            b.add(QStringLiteral("INSERT INTO prod_unidade (id_prod_unidade, data_hora_criado, descricao, "
                                 "numero_casas_decimais, pesada_no_caixa) VALUES ") +
                      linhas.join(QStringLiteral(", ")),
                  args);
        }};
    return table;
}

void createProdUnidadeTriggers(Batch& batch)
{
    // Shared by the insert and update triggers. Trimmed names are compared case-sensitively and
    // deleted units are ignored, so a deleted unit's name can be used again.
    const QString mesmaDescricao = QStringLiteral(
        "SELECT RAISE(ABORT, 'Já existe uma unidade cadastrada com esta descrição.') WHERE %1 AND EXISTS (SELECT 1 FROM "
        "prod_unidade WHERE prod_unidade.data_hora_deletado IS NULL%2 AND TRIM(prod_unidade.descricao) = TRIM(new.descricao)); ");
    // Runs before the row is stored, so it cannot meet itself.
    batch.add(QStringLiteral("CREATE TRIGGER prod_unidade_insert_validate BEFORE INSERT ON prod_unidade "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              mesmaDescricao.arg(baseLocal(), QString()) + QStringLiteral("END"));
    // Runs on the stored new values, hence the exclusion by id; otherwise changing only the
    // decimals of "KG" would report "KG" as a duplicate.
    batch.add(QStringLiteral("CREATE TRIGGER prod_unidade_update_validate AFTER UPDATE ON prod_unidade "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              mesmaDescricao.arg(baseLocal(), QStringLiteral(" AND prod_unidade.id_prod_unidade <> new.id_prod_unidade")) +
              QStringLiteral("END"));
    // Fires when the deletion time is written and aborts if a live product still refers to the
    // unit, which leaves the unit live.
    batch.add(QStringLiteral("CREATE TRIGGER prod_unidade_delete_validate AFTER UPDATE OF data_hora_deletado ON prod_unidade "
                             "WHEN new.data_hora_deletado IS NOT NULL BEGIN "
                             "SELECT RAISE(ABORT, 'Há produto(s) utilizando esta unidade.') WHERE ") +
              baseLocal() +
              QStringLiteral(" AND EXISTS (SELECT 1 FROM produto WHERE produto.id_prod_unidade = new.id_prod_unidade "
                             "AND produto.data_hora_deletado IS NULL); END"));
}
