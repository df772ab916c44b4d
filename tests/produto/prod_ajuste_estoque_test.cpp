/*
 * Checks how stock adjustments change a product's quantity, both in their own transaction and in
 * the caller's. SetUp stores one product whose stock starts as null; each test saves adjustments
 * for it through the service and reads the column back by SQL. The expected values build on each
 * other, so the order of the steps within a test matters.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_ajuste_estoque_service.h"

namespace {

class ProdAjusteEstoqueTest : public DbTest {
protected:
    std::shared_ptr<ProdAjusteEstoqueRepositoryLocal> repo = std::make_shared<ProdAjusteEstoqueRepositoryLocal>();
    ProdutoRepositoryLocal produtos;
    QString idProduto;

    void SetUp() override
    {
        DbTest::SetUp();
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = QStringLiteral("Farinha");
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade")).toString();
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo")).toString();
        p.prodSubgrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo")).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        // The id returned by the save ties everything together: ajuste writes it into new records
        // and estoque queries by it.
        idProduto = produtos.save(p);
    }

    // Returned as a QVariant so that a null stock can be told from 0.
    QVariant estoque() { return db().scalar(QStringLiteral("SELECT qtd_estoque FROM produto WHERE id_produto = ?"), {idProduto}); }

    ProdAjusteEstoqueDto ajuste(double qtd)
    {
        ProdAjusteEstoqueDto a;
        a.idProduto = idProduto;
        a.idDispositivo = BaseCentralizadaContext::kIdDispositivoPadrao;
        a.qtdAjuste = qtd;
        a.idEntrada = std::nullopt;
        return a;
    }
};

TEST_F(ProdAjusteEstoqueTest, InsertsAndQuantityChangesMoveTheStockDeletionsDoNot)
{
    ProdAjusteEstoqueService service(repo);
    EXPECT_TRUE(estoque().isNull());
    ProdAjusteEstoqueDto mais = ajuste(3);
    // Saving also updates the record passed in, so saving it again changes the same row, and its
    // id serves for later reads.
    service.saveOrUpdate(mais);
    EXPECT_DOUBLE_EQ(estoque().toDouble(), 3) << "null stock counts as 0";

    ProdAjusteEstoqueDto menos = ajuste(-5);
    service.saveOrUpdate(menos);
    EXPECT_DOUBLE_EQ(estoque().toDouble(), -2) << "stock may go below zero";

    struct Passo {
        double qtd;
        double estoque;
    };
    // An update moves the stock by the difference between new and old quantity. The row holds -5
    // and the stock is -2: changing to -2 adds 3 and gives 1, saving -2 again adds 0, and 0.5 adds
    // 2.5 and gives 3.5.
    for (const Passo& p : {Passo{-2, 1}, Passo{-2, 1}, Passo{0.5, 3.5}}) {
        menos.qtdAjuste = p.qtd;
        service.saveOrUpdate(menos);
        EXPECT_DOUBLE_EQ(estoque().toDouble(), p.estoque) << p.qtd;
    }

    service.deleteRecord(mais);
    EXPECT_DOUBLE_EQ(estoque().toDouble(), 3.5) << "a soft delete moves nothing";
    // The second argument asks for deleted rows too; the record was deleted just above.
    const auto lido = repo->getById(mais.base.id, true);
    ASSERT_TRUE(lido);
    EXPECT_TRUE(lido->base.isDeleted());
    EXPECT_EQ(lido->idDispositivo, BaseCentralizadaContext::kIdDispositivoPadrao);
    EXPECT_FALSE(lido->idEntrada);

    // The reverse is a new record with the opposite quantity, here -3, so saving it takes 3.5 to
    // 0.5.
    ProdAjusteEstoqueDto desfaz = ProdutoAjusteEstoqueFactory::criarDesajuste(*lido);
    EXPECT_TRUE(desfaz.base.isNew());
    service.saveOrUpdate(desfaz);
    EXPECT_DOUBLE_EQ(estoque().toDouble(), 0.5) << "its reverse gives the stock back";
    EXPECT_DOUBLE_EQ(repo->getById(mais.base.id, true)->qtdAjuste, 3) << "the source row is unchanged";

    // Reversing the reverse gives +3 again, under an id that belongs to neither earlier record. It
    // is not saved, so the stock stays put.
    const ProdAjusteEstoqueDto refaz = ProdutoAjusteEstoqueFactory::criarDesajuste(desfaz);
    EXPECT_DOUBLE_EQ(refaz.qtdAjuste, 3);
    EXPECT_NE(refaz.base.id, desfaz.base.id);
    EXPECT_NE(refaz.base.id, mais.base.id);
}

TEST_F(ProdAjusteEstoqueTest, TheStockMovesWithTheCallersTransaction)
{
    ProdAjusteEstoqueService service(repo);
    ProdAjusteEstoqueDto a = ajuste(4);
    a.idEntrada = std::nullopt;
    {
        // The transaction is never committed, so leaving the block undoes both the row and the
        // stock change. The check inside the block still sees 4.
        Transaction txn(db());
        service.saveOrUpdateInTransaction(a, txn);
        EXPECT_DOUBLE_EQ(estoque().toDouble(), 4);
    }  // rolled back
    EXPECT_TRUE(estoque().isNull());
    EXPECT_TRUE(a.base.isNew()) << "the record is new again after the rollback";
    // Being new again, the same object can be saved a second time, and its 4 counts once.
    service.saveOrUpdate(a);
    EXPECT_DOUBLE_EQ(estoque().toDouble(), 4);

    // An adjustment for an unknown product is refused, and the real product's stock stays at 4.
    ProdAjusteEstoqueDto orfao = ajuste(1);
    orfao.idProduto = QStringLiteral("nao-existe");
    EXPECT_THROW(service.saveOrUpdate(orfao), AppException);
    EXPECT_DOUBLE_EQ(estoque().toDouble(), 4);
}

}  // namespace
