/*
 * Supplies the finalisation tests with matching data on both sides: rows written to the database
 * and the DTOs that stand for them. One ProdutoFixo feeds both, so a test inserts the product,
 * builds an entry or cost row from the same value and runs the finalisation. The small query
 * helpers then read stock, adjustments and row counts back from the tables.
 */
#pragma once

#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "modules/estoque/submodules/gerencia_custo/stores/gerencia_custo_store.h"
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "shared/sqflite/sqflite_helper.h"

// Products, suppliers and entries for the finalisation tests, the kill child and the bench, on
// the real schema and its stock triggers.
namespace finalizacao_teste {

// Tests fill this by position, so the order of the members matters. The defaults agree with each
// other: cost 10 plus a margin of 50 percent gives 15.
struct ProdutoFixo {
    QString id;
    QString descricao;
    double precoCusto = 10;
    double margem = 50;
    double precoVenda = 15;
    double outrosCustos = 0;
};

// A product known by its id alone, with the default prices.
inline ProdutoFixo produtoFixo(const QString& id)
{
    ProdutoFixo p;
    p.id = id;
    return p;
}

// Stock starts at 0, so what estoque() reads later came from the test. Unit, group and subgroup
// are whichever row the schema's tables give first. The code is the row count plus one: 1 for the
// first product in an empty table, then 2.
inline void inserirProduto(Database& db, const ProdutoFixo& p)
{
    db.execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                              "id_prod_grupo, origem_mercadoria, codigo_produto, qtd_estoque, preco_custo, margem, preco_venda, "
                              "outros_custos) VALUES (?, '2026-01-01T10:00:00.000', ?, (SELECT id_prod_unidade FROM prod_unidade LIMIT 1), "
                              "(SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), "
                              "0, (SELECT COUNT(*) + 1 FROM produto), 0, ?, ?, ?, ?)"),
               {p.id, p.descricao.isEmpty() ? p.id : p.descricao, p.precoCusto, p.margem, p.precoVenda, p.outrosCustos});
}

// Mirrors inserirProduto(), down to the creation time and the id used when the description is
// empty; change both together.
inline ProdutoDto produtoDto(const ProdutoFixo& p)
{
    ProdutoDto d = ProdutoDto::novo();
    d.base.id = p.id;
    d.base.dataHoraCriado = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
    d.descricao = p.descricao.isEmpty() ? p.id : p.descricao;
    d.precoCusto = p.precoCusto;
    d.margem = p.margem;
    d.precoVenda = p.precoVenda;
    d.outrosCustos = p.outrosCustos;
    return d;
}

inline FornecedorDto salvarFornecedor(const QString& fantasia, const QString& cpfCnpj)
{
    FornecedorDto f;
    f.razaoSocial = fantasia + QStringLiteral(" Ltda");
    f.nomeFantasia = fantasia;
    f.cpfCnpj = cpfCnpj;
    FornecedorRepositoryLocal().save(f);
    return f;
}

// Computes the line total, such as 6 at 11 giving 66. The entry id is left for entradaManual() to
// set.
inline EntradaItemDto item(const ProdutoFixo& p, double quantidade, double precoCusto)
{
    EntradaItemDto i;
    i.produto = produtoDto(p);
    i.quantidade = quantidade;
    i.precoCusto = precoCusto;
    i.precoCustoTotal = quantidade * precoCusto;
    return i;
}

// Each item gets the id of the new entry, which a default EntradaDto must already carry, since it
// is read without a check.
inline EntradaDto entradaManual(std::optional<FornecedorDto> fornecedor, std::vector<EntradaItemDto> itens)
{
    EntradaDto e;
    e.dataHora = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    e.fornecedor = std::move(fornecedor);
    e.tipoEntrada = EnumTipoEntrada::manual;
    e.itens = std::move(itens);
    for (EntradaItemDto& i : e.itens) i.idEntrada = *e.base.id;
    return e;
}

inline GerenciaCustoDto linha(const ProdutoFixo& p, double precoCusto, double precoVenda, double margem)
{
    return {produtoDto(p), precoCusto, precoVenda, margem};
}

inline double estoque(Database& db, const QString& id)
{
    return db.scalar(QStringLiteral("SELECT qtd_estoque FROM produto WHERE id_produto = ?"), {id}).toDouble();
}

// Leaves out adjustments marked as deleted and gives 0 when there are none, as SUM alone would
// return NULL.
inline double somaAjustes(Database& db, const QString& id)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(SUM(qtd_ajuste), 0) FROM prod_ajuste_estoque WHERE id_produto = ? "
                                    "AND data_hora_deletado IS NULL"),
                     {id})
        .toDouble();
}

// Table and condition are pasted into the SQL, because a table name cannot be bound. The default
// condition holds for each row, those marked as deleted included.
inline qint64 contar(Database& db, const QString& tabela, const QString& where = QStringLiteral("1"))
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabela, where)).toLongLong();
}

}  // namespace finalizacao_teste
