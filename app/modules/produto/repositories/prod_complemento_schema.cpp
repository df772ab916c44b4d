/*
 * Defines the prod_complemento table, binding its columns to ProdComplementoDto, and the triggers
 * that guard it. The table is a static built on the first call and then handed out by reference,
 * as a bound table or as a plain schema. The triggers are queued on a Batch: two refuse a repeated
 * name or a repeated type 2 or 3 within a subgroup, and the third passes a group's deletion on to
 * its items.
 */
#include "modules/produto/repositories/prod_complemento_schema.h"

#include "shared/sqflite/bound_table.h"

const schema::Bound<ProdComplementoDto>& prodComplementoBound()
{
    using C = ProdComplementoDto;
    // A stored type that matches no constant reads as an ordinary group.
    static const auto tipo = schema::custom<C>(
        [](const C& c) { return QVariant::fromValue(static_cast<qint64>(c.tipoComplemento)); },
        [](C& c, const QVariant& v) {
            // A NULL is passed on as nullopt, because toLongLong would turn it into 0 and hide
            // that the value was absent.
            c.tipoComplemento = tipoComplementoByValue(v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong()))
                                    .value_or(EnumTipoComplemento::outro);
        });
    // The foreign key follows a changed subgroup id through ON UPDATE CASCADE. It plays no part in
    // ordinary deletion, which only stamps data_hora_deletado and leaves the row in place.
    static const schema::Bound<C> table{
        QStringLiteral("prod_complemento"),
        schema::withBase<C>(QStringLiteral("prod_complemento"),
                            {
                                {QStringLiteral("nome"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL"), &C::nome},
                                {QStringLiteral("limite_minimo"), QStringLiteral("REAL"), QStringLiteral("DEFAULT 1"), &C::limiteMinimo},
                                {QStringLiteral("limite_maximo"), QStringLiteral("REAL"), QStringLiteral("DEFAULT 1"), &C::limiteMaximo},
                                {QStringLiteral("id_prod_subgrupo"), QStringLiteral("TEXT"),
                                 QStringLiteral("NOT NULL REFERENCES prod_subgrupo(id_prod_subgrupo) ON UPDATE CASCADE"),
                                 &C::idProdSubgrupo},
                                {QStringLiteral("id_prod_complemento_ifood"), QStringLiteral("TEXT"), {}, &C::idProdComplementoIFood},
                                {QStringLiteral("tipo_complemento"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL DEFAULT 1"), tipo},
                            }),
    };
    return table;
}

const schema::Table& prodComplementoTable() { return prodComplementoBound(); }

void createProdComplementoTriggers(Batch& batch)
{
    // The two checks, against the live groups of the same subgroup; `outros` narrows them to
    // the other rows on update.
    const auto checks = [](const QString& outros) {
        // The CASE stops at the first match, so a repeated name is reported before a repeated
        // type. TRIM makes ' Extras ' equal to 'Extras', but upper and lower case still differ.
        // The %1 stands in both subqueries and arg fills both with the same text.
        return QStringLiteral(
                   "SELECT CASE "
                   "WHEN EXISTS (SELECT 1 FROM prod_complemento WHERE id_prod_subgrupo = NEW.id_prod_subgrupo "
                   "AND data_hora_deletado IS NULL AND TRIM(nome) = TRIM(NEW.nome)%1) "
                   "THEN RAISE(ABORT, 'Já existe um complemento cadastrado com esta descrição para esse subgrupo.') "
                   "WHEN NEW.tipo_complemento IN (2, 3) AND EXISTS (SELECT 1 FROM prod_complemento "
                   "WHERE id_prod_subgrupo = NEW.id_prod_subgrupo AND data_hora_deletado IS NULL "
                   "AND tipo_complemento = NEW.tipo_complemento%1) "
                   "THEN RAISE(ABORT, 'Já existe um complemento cadastrado com este tipo.') END;")
            .arg(outros);
    };
    // Evaluated each time a trigger fires, so switching the centralised base on or off takes
    // effect without recreating the triggers.
    const QString modoLocal = QStringLiteral("NOT EXISTS (SELECT 1 FROM base_centralizada WHERE ativada = 1)");
    // BEFORE INSERT runs while the new row is not yet in the table, so the checks need no clause
    // to leave it out; the AFTER UPDATE trigger does, or a row would clash with itself.
    batch.add(QStringLiteral("CREATE TRIGGER prod_complemento_insert_validate BEFORE INSERT ON prod_complemento FOR EACH ROW "
                             "WHEN NEW.data_hora_deletado IS NULL AND %1 BEGIN %2 END")
                  .arg(modoLocal, checks({})));
    // Only writes of the checked columns are checked: writing back a marketplace id must not
    // fail over two groups of one name stored while the centralised base was active.
    batch.add(QStringLiteral("CREATE TRIGGER prod_complemento_update_validate AFTER UPDATE OF nome, tipo_complemento, "
                             "id_prod_subgrupo, data_hora_deletado ON prod_complemento FOR EACH ROW "
                             "WHEN NEW.data_hora_deletado IS NULL AND %1 BEGIN %2 END")
                  .arg(modoLocal, checks(QStringLiteral(" AND id_prod_complemento <> NEW.id_prod_complemento"))));
    // Runs in both modes. Items already deleted keep their earlier time, and clearing the group's
    // deletion time does not bring its items back.
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_complemento_delete_prod_complemento_item AFTER UPDATE OF data_hora_deletado ON prod_complemento "
        "FOR EACH ROW WHEN NEW.data_hora_deletado IS NOT NULL BEGIN "
        "UPDATE prod_complemento_item SET data_hora_deletado = datetime('now', 'localtime') "
        "WHERE id_prod_complemento = NEW.id_prod_complemento AND data_hora_deletado IS NULL; END"));
}
