/*
 * Binds the item columns to the members of the item record and creates the triggers that refuse a
 * repeated description within a group. The trigger condition does the whole test, so the trigger
 * body only raises the error.
 */
#include "modules/produto/repositories/prod_complemento_item_schema.h"

#include "shared/sqflite/bound_table.h"

const schema::Bound<ProdComplementoItemDto>& prodComplementoItemBound()
{
    using I = ProdComplementoItemDto;
    // Each column is listed with the member that holds its value, so a new column needs its member
    // in the same entry. The object is built on the first call and lives until the program ends.
    static const schema::Bound<I> table{
        QStringLiteral("prod_complemento_item"),
        schema::withBase<I>(QStringLiteral("prod_complemento_item"),
                            {
                                {QStringLiteral("descricao"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL"), &I::descricao},
                                {QStringLiteral("preco"), QStringLiteral("REAL"), QStringLiteral("DEFAULT 0"), &I::preco},
                                {QStringLiteral("id_prod_complemento"), QStringLiteral("TEXT"),
                                 QStringLiteral("NOT NULL REFERENCES prod_complemento(id_prod_complemento) ON UPDATE CASCADE"),
                                 &I::idComplemento},
                                {QStringLiteral("id_prod_complemento_item_ifood"), QStringLiteral("TEXT"), {},
                                 &I::idProdComplementoItemIFood},
                            }),
        {},
        {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prod_complemento_item_id_prod_complemento ON prod_complemento_item "
                        "(id_prod_complemento)")},
    };
    return table;
}

const schema::Table& prodComplementoItemTable() { return prodComplementoItemBound(); }

void createProdComplementoItemTriggers(Batch& batch)
{
    // TRIM makes "Bacon" and " Bacon " the same description, while "bacon" still differs because
    // the comparison is case-sensitive. The same description may exist in another group, or on a
    // deleted item of this one.
    const QString trigger = QStringLiteral(
        "CREATE TRIGGER %1 %2 ON prod_complemento_item FOR EACH ROW "
        "WHEN NEW.data_hora_deletado IS NULL AND NOT EXISTS (SELECT 1 FROM base_centralizada WHERE ativada = 1) "
        "AND EXISTS (SELECT 1 FROM prod_complemento_item WHERE id_prod_complemento = NEW.id_prod_complemento "
        "AND data_hora_deletado IS NULL AND TRIM(descricao) = TRIM(NEW.descricao)%3) "
        "BEGIN SELECT RAISE(ABORT, 'Já existe um item cadastrado com essa descrição.'); END");
    // The insert check runs before the row exists and so needs no exclusion. The update check runs
    // after the change and must skip its own id, or a live item would clash with itself. Moving an
    // item to another group or reviving it can also create a duplicate, so those columns are
    // watched as well.
    batch.add(trigger.arg(QStringLiteral("prod_complemento_item_insert_validate"), QStringLiteral("BEFORE INSERT"), QString()));
    // As for the groups: a marketplace id written back is not a change of description.
    batch.add(trigger.arg(QStringLiteral("prod_complemento_item_update_validate"),
                          QStringLiteral("AFTER UPDATE OF descricao, id_prod_complemento, data_hora_deletado"),
                          QStringLiteral(" AND id_prod_complemento_item <> NEW.id_prod_complemento_item")));
}
