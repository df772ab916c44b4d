/*
 * Defines the prod_composicao_item table, which links a multi-flavour product to the products it
 * takes as flavours, and the triggers that keep those links in step with the product table. Two
 * columns go through custom conversions: the flavour, an object in the DTO but an id in the row,
 * and the quantity, which has a default. Two triggers sit on produto and retire links; the third
 * sits on the link table and can refuse an insert.
 */
#include "modules/produto/repositories/prod_composicao_item_schema.h"

#include "modules/produto/dtos/produto_dto.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/bound_table.h"

const schema::Bound<ProdComposicaoItemDto>& prodComposicaoItemBound()
{
    using L = ProdComposicaoItemDto;
    // The flavour travels as its product; the row holds only the product's id.
    static const auto produtoItem = schema::custom<L>(
        [](const L& l) {
            // A missing product and a product without an id are both refused here, with a readable
            // message, before the NOT NULL column could reject the row.
            if (!l.produtoItem || !l.produtoItem->base.id)
                throw AppException(QStringLiteral("Informe o produto do sabor do multissabor."));
            return QVariant(*l.produtoItem->base.id);
        },
        [](L& l, const QVariant& v) {
            // The product built here carries nothing but its id; the repository's reads replace it
            // with the full one. A NULL leaves the field as it was.
            if (v.isNull()) return;
            auto produto = std::make_shared<ProdutoDto>();
            produto->base.id = v.toString();
            l.produtoItem = std::move(produto);
        });
    // Links are always made with a quantity; an absent one is a whole flavour.
    static const auto qtd = schema::custom<L>([](const L& l) { return QVariant(l.qtd.value_or(1.0)); },
                                              [](L& l, const QVariant& v) {
                                                  // A NULL leaves the quantity absent, and writing an
                                                  // absent quantity stores 1.0. A given one such as
                                                  // 0.5 passes unchanged both ways.
                                                  if (!v.isNull()) l.qtd = v.toDouble();
                                              });
    // Both foreign keys point at produto, so a changed product id is carried into the links
    // whether the product is the whole or the flavour.
    static const schema::Bound<L> table{
        QStringLiteral("prod_composicao_item"),
        schema::withBase<L>(QStringLiteral("prod_composicao_item"),
                            {
                                {QStringLiteral("id_produto_composto"), QStringLiteral("TEXT"),
                                 QStringLiteral("NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE"), &L::idProdutoComposto},
                                {QStringLiteral("id_produto_item"), QStringLiteral("TEXT"),
                                 QStringLiteral("NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE"), produtoItem},
                                {QStringLiteral("qtd"), QStringLiteral("DOUBLE"), QStringLiteral("NOT NULL"), qtd},
                                {QStringLiteral("id_topping_pizza_ifood"), QStringLiteral("TEXT"), {}, &L::idToppingPizzaIFood},
                            }),
    };
    return table;
}

const schema::Table& prodComposicaoItemTable() { return prodComposicaoItemBound(); }

void createProdComposicaoItemTriggers(Batch& batch)
{
    // The two cascades run whatever the centralised base says.
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_composicao_item_delete_produto_composto "
        "AFTER UPDATE OF data_hora_deletado, tipo_produto_composicao ON produto FOR EACH ROW "
        "WHEN NEW.data_hora_deletado IS NOT NULL OR NEW.tipo_produto_composicao = 1 BEGIN "
        "UPDATE prod_composicao_item SET data_hora_deletado = datetime('now', 'localtime') "
        "WHERE id_produto_composto = NEW.id_produto AND data_hora_deletado IS NULL; END"));
    // The same cascade from the flavour's side: deleting a product used in three multi-flavour
    // products retires three links. Links retired earlier keep their time.
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_composicao_item_delete_produto_item AFTER UPDATE OF data_hora_deletado ON produto FOR EACH ROW "
        "WHEN NEW.data_hora_deletado IS NOT NULL BEGIN "
        "UPDATE prod_composicao_item SET data_hora_deletado = datetime('now', 'localtime') "
        "WHERE id_produto_item = NEW.id_produto AND data_hora_deletado IS NULL; END"));
    // Checks the product that would receive the flavour. If A already takes B, inserting a link
    // that gives B the flavour C aborts, because B stands as id_produto_item in a live link. Once
    // that link is retired, the insert passes.
    batch.add(QStringLiteral(
        "CREATE TRIGGER prod_composicao_item_insert BEFORE INSERT ON prod_composicao_item FOR EACH ROW "
        "WHEN NOT EXISTS (SELECT 1 FROM base_centralizada WHERE ativada = 1) "
        "AND EXISTS (SELECT 1 FROM prod_composicao_item WHERE data_hora_deletado IS NULL "
        "AND id_produto_item = NEW.id_produto_composto) "
        "BEGIN SELECT RAISE(ABORT, 'Já existe um multissabor utilizando este produto.'); END"));
}
