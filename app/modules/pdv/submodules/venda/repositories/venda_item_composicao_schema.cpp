/*
 * Describes the table of composition lines, each tied to a sale and a product and carrying its own
 * quantity, price, discount and totals. Sale items point back here through
 * venda_item.id_venda_item_composicao, so one line can group several items.
 */
#include "modules/pdv/submodules/venda/repositories/venda_item_composicao_schema.h"

#include "shared/sqflite/table_schema.h"

const schema::Table& vendaItemComposicaoTable()
{
    // Among the listed columns only observacao and id_config_ponto_impressao accept NULL, and none
    // has a default, so an insert that omits any other column fails. A column added later to a
    // table that already has rows needs a default if it is NOT NULL, because SQLite rejects the
    // ALTER TABLE otherwise. The index statement has no IF NOT EXISTS, so it fails if it runs
    // again on a database that already has the index.
    static const schema::Table table{
        QStringLiteral("venda_item_composicao"),
        schema::withBase(QStringLiteral("venda_item_composicao"),
                         {
                             {QStringLiteral("id_venda"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE")},
                             {QStringLiteral("id_produto"), QStringLiteral("TEXT"),
                              QStringLiteral("NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE")},
                             {QStringLiteral("descricao"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("unidade"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("casas_decimais_unidade"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("tipo_produto_composicao"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("qtd"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("valor_unitario"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("valor_total_bruto"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("desconto_percentual"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("desconto_reais"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("valor_total_liquido"), QStringLiteral("REAL"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("cancelado"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL")},
                             {QStringLiteral("observacao"), QStringLiteral("TEXT"), {}},
                             {QStringLiteral("id_config_ponto_impressao"), QStringLiteral("TEXT"),
                              QStringLiteral("REFERENCES config_ponto_impressao(id_config_ponto_impressao) ON UPDATE CASCADE")},
                         }),
        {},
        // The name says item; the indexed column is the sale id.
        {QStringLiteral("CREATE INDEX idx_venda_item_composicao_id_venda_item ON venda_item_composicao (id_venda)")},
        {},
    };
    return table;
}
