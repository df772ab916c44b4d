/*
 * Builds the products and counts that the stock-count tests start from and reads back what they
 * check. Products go straight into the tables through `inserir`, which first resolves the group
 * with `idGrupo`, while counts are assembled in memory by `item` and `balanco` and are left for
 * the caller to save. `estoque` and `contar` then query the database to verify the outcome. Insert
 * the products before saving a count that names them, because an item made here carries just the
 * product's id and a description and writes no product row.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "shared/sqflite/sqflite_helper.h"

// Products and counts for the stock-count tests, the kill child and the bench, on the real
// schema with its stock and lock triggers.
namespace balanco_teste {

// An aggregate that tests fill by position, as in {id, {}, "UN", 7.0}, so reordering the fields
// would silently change what such lists mean.
struct Produto {
    QString id;
    QString descricao = {};
    QString unidade = QStringLiteral("UN");  // UN: 0 decimals, KG: 3
    double estoque = 0;
    QString grupo = {};  // description of a group made on demand; empty: the seeded one
    int tipoComposicao = 1;
};

// Finds a group by description and creates it when absent, so repeated calls with one description
// return the same id. A new group gets a subgroup too, because `inserir` looks the subgroup up
// through the group.
inline QString idGrupo(Database& db, const QString& descricao)
{
    if (descricao.isEmpty()) return db.scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo ORDER BY data_hora_criado LIMIT 1")).toString();
    const QVariant id = db.scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo WHERE descricao = ?"), {descricao});
    if (!id.isNull()) return id.toString();
    const QString novo = QStringLiteral("grupo-") + descricao;
    db.execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES (?, '2026-01-01T08:00:00.000', ?)"),
               {novo, descricao});
    db.execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, descricao, id_prod_grupo) "
                              "VALUES (?, '2026-01-01T08:00:00.000', ?, ?)"),
               {QStringLiteral("sub-") + descricao, descricao + QStringLiteral(" sub"), novo});
    return novo;
}

// An empty description falls back to the id. The unit is looked up by its description, so it must
// already be among the seeded units or the subquery yields NULL. The code is the row count plus
// one: 1 for the first product, 2 for the second.
inline void inserir(Database& db, const Produto& p)
{
    const QString grupo = idGrupo(db, p.grupo);
    db.execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                              "id_prod_grupo, origem_mercadoria, codigo_produto, qtd_estoque, tipo_produto_composicao) VALUES "
                              "(?, '2026-01-01T10:00:00.000', ?, (SELECT id_prod_unidade FROM prod_unidade WHERE descricao = ?), "
                              "(SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ? LIMIT 1), ?, 0, "
                              "(SELECT COUNT(*) + 1 FROM produto), ?, ?)"),
               {p.id, p.descricao.isEmpty() ? p.id : p.descricao, p.unidade, grupo, grupo, p.estoque, p.tipoComposicao});
}

inline double estoque(Database& db, const QString& id)
{
    return db.scalar(QStringLiteral("SELECT qtd_estoque FROM produto WHERE id_produto = ?"), {id}).toDouble();
}

// Both the table name and the condition are pasted into the SQL, while `args` binds the question
// marks inside `where`. The default condition "1" is true for all rows.
inline qint64 contar(Database& db, const QString& tabela, const QString& where = QStringLiteral("1"), const QVariantList& args = {})
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabela, where), args).toLongLong();
}

// An item of the product with only its id, as the editor hands it over.
inline BalancoEstoqueItemDto item(const QString& idProduto, double qtd, double anterior = 0, const QString& descricao = {})
{
    ProdutoDto p = ProdutoDto::novo();
    p.base.id = idProduto;
    p.descricao = descricao.isEmpty() ? idProduto : descricao;
    BalancoEstoqueItemDto i(novaBaseBalancoEstoque(), std::make_shared<const ProdutoDto>(std::move(p)));
    i.qtdEstoque = qtd;
    i.estoqueAnterior = anterior;
    return i;
}

inline BalancoEstoqueDto balanco(std::vector<BalancoEstoqueItemDto> itens, EnumStatusBalancoEstoque status = EnumStatusBalancoEstoque::pendente)
{
    BalancoEstoqueDto b;
    b.status = status;
    b.itens = std::move(itens);
    // The items were built before the count existed, so its id can be given to them only now.
    for (BalancoEstoqueItemDto& i : b.itens) i.idBalancoEstoque = *b.base.id;
    return b;
}

}  // namespace balanco_teste
