/*
 * Describes the sale item table and builds the triggers that keep produto.qtd_estoque in step with
 * it. Stock moves inside SQLite as item rows are inserted or updated, so repositories write only
 * the item and must not adjust the stock for it themselves. Soft deletes are updates too, and they
 * return the quantity through a trigger of their own. The triggers read venda, produto and
 * prod_composicao_item besides the item row.
 */
#include "modules/pdv/submodules/venda/repositories/venda_item_schema.h"

const schema::Table& vendaItemTable()
{
    // The triggers depend on these constraints: qtd, cancelado, id_produto and
    // casas_decimais_unidade are NOT NULL, so their comparisons and sums never meet a NULL from
    // the item. The triggers are not part of this object; createVendaItemTriggers adds them
    // separately.
    static const schema::Table table{
        "venda_item",
        schema::withBase(
            "venda_item",
            {
                {"id_venda", "TEXT", "NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE"},
                {"id_venda_item_composicao", "TEXT",
                 "REFERENCES venda_item_composicao(id_venda_item_composicao) ON UPDATE CASCADE"},
                {"id_produto", "TEXT", "NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE"},
                {"descricao", "TEXT", "NOT NULL"},
                {"unidade", "TEXT", "NOT NULL"},
                {"casas_decimais_unidade", "INTEGER", "NOT NULL"},
                {"preco_custo_unitario", "REAL", "NOT NULL DEFAULT 0"},
                {"outros_custos_unitario", "REAL", "NOT NULL DEFAULT 0"},
                {"margem", "DOUBLE", "NOT NULL DEFAULT 0"},
                {"valor_unitario", "REAL", "NOT NULL"},
                {"qtd", "REAL", "NOT NULL"},
                {"valor_total_bruto", "REAL", "NOT NULL"},
                {"valor_total_complementos", "REAL", "NOT NULL DEFAULT 0.0"},
                {"desconto_percentual", "REAL", "NOT NULL"},
                {"desconto_reais", "REAL", "NOT NULL"},
                {"informado_desconto_percentual_ou_reais", "INTEGER", "NOT NULL"},
                {"valor_total_liquido", "REAL", "NOT NULL"},
                {"desconto_reais_operacao", "REAL", "NOT NULL"},
                {"taxa_entrega_reais_operacao", "REAL", "NOT NULL"},
                {"taxa_servico_reais_operacao", "REAL", "NOT NULL DEFAULT 0.0"},
                {"valor_total_operacao", "REAL", "NOT NULL"},
                {"cancelado", "INTEGER", "NOT NULL"},
                {"observacao", "TEXT", {}},
                {"id_operador", "TEXT", "REFERENCES operador(id_operador) ON UPDATE CASCADE"},
                {"comissao_reais", "REAL", "NOT NULL DEFAULT 0.0"},
                {"comissao_percentual", "REAL", "NOT NULL DEFAULT 0.0"},
                {"id_pedido_menu_digital", "TEXT", {}},
                {"codigo_pedido_menu_digital", "TEXT", {}},
                {"id_config_ponto_impressao", "TEXT",
                 "REFERENCES config_ponto_impressao(id_config_ponto_impressao) ON UPDATE CASCADE"},
                {"codigo_pedido", "TEXT", {}},
                {"data_hora_finalizado_kds", "TEXT", {}},
                {"status_producao_kds", "INTEGER", {}},
            }),
        {},
        {QStringLiteral("CREATE INDEX idx_venda_item_id_venda ON venda_item (id_venda)")},
        {}};
    return table;
}

namespace {

// Adds `delta` to the stock of `produto`, rounded to the item's decimals, or to 2 when the
// product is an ingredient of some composition; a NULL stock counts as 0. `quando` limits the
// statement to the case it serves.
QString moverEstoque(const QString& produto, const QString& delta, const QString& quando = {})
{
    // The arguments are SQL fragments such as new.id_produto, not values. With a unit of 0
    // decimals, stock 10 and a delta of -0.25, an ingredient is rounded to 2 places and becomes
    // 9.75; without that minimum it would round back to 10 and the use would be lost. The decimals
    // come from the new row even when the old product is credited. A product that does not exist
    // matches no row and raises nothing.
    return QStringLiteral("UPDATE produto SET qtd_estoque = ROUND(COALESCE(qtd_estoque, 0) + (%2), "
                          "MAX(new.casas_decimais_unidade, CASE WHEN EXISTS (SELECT 1 FROM prod_composicao_item WHERE "
                          "prod_composicao_item.id_produto_item = produto.id_produto) THEN 2 ELSE 0 END)) "
                          "WHERE produto.id_produto = %1%3; ")
        .arg(produto, delta, quando.isEmpty() ? QString() : QStringLiteral(" AND ") + quando);
}

}  // namespace

// Queues three triggers with no IF NOT EXISTS, so they must not already exist when the batch runs.
// From a stock of 10, inserting an item of 3 leaves 7, raising it to 5 applies -(5 - 3) and leaves
// 5, and cancelling it returns 5 and leaves 10. The insert trigger needs the live sale row to be
// there already, otherwise nothing is taken.
void createVendaItemTriggers(Batch& batch)
{
    // What a row holds is its quantity while it is live and not cancelled, on its own product:
    // every change gives back what the old row held and takes what the new row holds.
    batch.add(QStringLiteral("CREATE TRIGGER update_estoque_venda_item_insert AFTER INSERT ON venda_item "
                             "WHEN new.cancelado = 0 AND new.data_hora_deletado IS NULL AND EXISTS (SELECT 1 FROM venda "
                             "WHERE venda.id_venda = new.id_venda AND venda.data_hora_deletado IS NULL) BEGIN ") +
              moverEstoque(QStringLiteral("new.id_produto"), QStringLiteral("-new.qtd")) + QStringLiteral("END"));
    // Credits old.qtd, because that is what had been taken even if the same UPDATE also changes
    // the quantity. A cancelled item gave its stock back earlier, so deleting it must not credit
    // it twice.
    batch.add(QStringLiteral("CREATE TRIGGER update_estoque_venda_item_delete AFTER UPDATE ON venda_item "
                             "WHEN new.data_hora_deletado IS NOT NULL AND old.data_hora_deletado IS NULL "
                             "AND old.cancelado = 0 BEGIN ") +
              moverEstoque(QStringLiteral("old.id_produto"), QStringLiteral("old.qtd")) + QStringLiteral("END"));
    // These fragments keep the cases below apart. id_produto is NOT NULL, so exactly one of the
    // two product comparisons holds.
    const QString vivo = QStringLiteral("old.data_hora_deletado IS NULL");
    const QString mesmoProduto = QStringLiteral("new.id_produto = old.id_produto");
    const QString outroProduto = QStringLiteral("new.id_produto <> old.id_produto");
    // The WHEN clause is the opposite of the delete trigger's test on new.data_hora_deletado, so
    // one update never fires both. SQLite triggers have no IF, so each statement carries its case
    // in its WHERE and changes no row when it does not apply. The cases do not overlap, except
    // that a product change needs its two statements: moving 3 units from A to B adds 3 to A and
    // takes 3 from B.
    batch.add(QStringLiteral("CREATE TRIGGER update_estoque_venda_item_update AFTER UPDATE ON venda_item "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              // quantity changed on the same product
              moverEstoque(QStringLiteral("new.id_produto"), QStringLiteral("-(new.qtd - old.qtd)"),
                           vivo + QStringLiteral(" AND old.cancelado = 0 AND new.cancelado = 0 AND ") + mesmoProduto) +
              // another product: the old one gets back what it gave, the new one gives
              moverEstoque(QStringLiteral("old.id_produto"), QStringLiteral("old.qtd"),
                           vivo + QStringLiteral(" AND old.cancelado = 0 AND new.cancelado = 0 AND ") + outroProduto) +
              moverEstoque(QStringLiteral("new.id_produto"), QStringLiteral("-new.qtd"),
                           vivo + QStringLiteral(" AND old.cancelado = 0 AND new.cancelado = 0 AND ") + outroProduto) +
              // cancelled: what the row held goes back
              moverEstoque(QStringLiteral("old.id_produto"), QStringLiteral("old.qtd"),
                           vivo + QStringLiteral(" AND old.cancelado = 0 AND new.cancelado = 1")) +
              // a deleted item brought back live, not cancelled, takes its quantity again
              moverEstoque(QStringLiteral("new.id_produto"), QStringLiteral("-new.qtd"),
                           QStringLiteral("old.data_hora_deletado IS NOT NULL AND new.cancelado = 0")) +
              QStringLiteral("END"));
}
