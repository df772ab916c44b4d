/*
 * Checks that finalising a stock count is all or nothing when the process dies. SetUp saves a
 * pending count and closes the database, `matarEm` runs a separate process that finalises it and
 * kills that process at a reported point, and the test reopens the database to see what survived.
 * A kill before the commit must leave status, stocks and adjustments as they were; a kill after it
 * must leave them all changed.
 */
#include <QProcess>

#include <gtest/gtest.h>

#include "balanco_fixture.h"
#include "db_test.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"

using namespace balanco_teste;

namespace {

// The item count has to stay a multiple of the product count: 200 / 50 gives the 4 units per
// product that the second test expects.
constexpr int kProdutos = 50;
constexpr int kItens = 200;

class BalancoKillTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        std::vector<BalancoEstoqueItemDto> itens;
        // Product k starts with stock k, so p0 has 0 and p49 has 49, and a changed stock is told
        // apart from an untouched one, except for p4, which starts at the counted 4.
        for (int k = 0; k < kProdutos; ++k) inserir(db(), {QStringLiteral("p%1").arg(k), {}, QStringLiteral("UN"), double(k)});
        // Each product counted four times, one unit each: 4 in the end.
        for (int k = 0; k < kItens; ++k) itens.push_back(item(QStringLiteral("p%1").arg(k % kProdutos), 1, k % kProdutos));
        BalancoEstoqueDto b = balanco(itens);
        BalancoEstoqueRepositoryLocal().save(b);
        // Releases this process's connection before the child opens the same database; the tests
        // open it again through `db()`.
        SQFLiteHelper::closeDb();
    }
    // Runs the child until it reports `onde`, then kills it (SIGKILL: no rollback, no destructor).
    void matarEm(const char* modo, const QString& onde)
    {
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(BALANCO_KILL_CHILD), {QString::fromLatin1(modo)});
        ASSERT_TRUE(filho.waitForStarted(10000));
        // Output may arrive in pieces, so it is accumulated until the word appears. The loop also
        // ends when nothing arrives for 60 seconds or the child exits.
        QString lido;
        while (!lido.contains(onde) && filho.waitForReadyRead(60000)) lido += QString::fromUtf8(filho.readAll());
        filho.kill();
        filho.waitForFinished(10000);
        // Checked after the kill, so a child that never reported is not left running.
        ASSERT_TRUE(lido.contains(onde)) << lido.toStdString();
    }
};

TEST_F(BalancoKillTest, KilledInsideTheTransactionTheCountIsAsItWas)
{
    matarEm("dentro", QStringLiteral("DENTRO"));
    Database& d = db();
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Status 0 is still pending: the child's uncommitted writes are discarded by SQLite once the
    // database is opened again.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT status FROM balanco_estoque")).toInt(), 0);
    EXPECT_EQ(contar(d, QStringLiteral("balanco_estoque_item")), kItens);
    EXPECT_EQ(contar(d, QStringLiteral("prod_ajuste_estoque")), 0);
    for (int k = 0; k < kProdutos; ++k) EXPECT_DOUBLE_EQ(estoque(d, QStringLiteral("p%1").arg(k)), k);
}

TEST_F(BalancoKillTest, KilledAfterTheCommitEverythingIsThere)
{
    matarEm("depois", QStringLiteral("DEPOIS"));
    Database& d = db();
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT status FROM balanco_estoque")).toInt(), 1);
    // One adjustment per product, not per item: 50 rows from 200 items, p4 included although its
    // stock stays at 4.
    EXPECT_EQ(contar(d, QStringLiteral("prod_ajuste_estoque")), kProdutos);
    for (int k = 0; k < kProdutos; ++k) EXPECT_DOUBLE_EQ(estoque(d, QStringLiteral("p%1").arg(k)), 4);
}

}  // namespace
