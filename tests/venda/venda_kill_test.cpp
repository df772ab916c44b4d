#include <QProcess>

#include <gtest/gtest.h>

#include "venda_db_support.h"

using namespace venda_db;

namespace {

class VendaKillTest : public VendaDbTest {
protected:
    void SetUp() override
    {
        VendaDbTest::SetUp();
        for (int k = 0; k < 3; ++k) produto(QStringLiteral("p%1").arg(k), 100000.0);
        SQFLiteHelper::closeDb();
    }
    // Starts the child in this test's folder; returns the ids it reported before it was killed.
    QStringList rodarEMatar(const QString& modo, int salvasAntes)
    {
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(VENDA_KILL_CHILD), {modo});
        EXPECT_TRUE(filho.waitForStarted(10000));
        QStringList ids;
        while (ids.size() < salvasAntes && filho.waitForReadyRead(20000)) {
            while (filho.canReadLine()) {
                const QString linha = QString::fromUtf8(filho.readLine()).trimmed();
                if (linha.startsWith(QStringLiteral("SALVA "))) ids << linha.mid(6);
            }
        }
        filho.kill();  // SIGKILL: no destructor, no flush, no rollback of the open transaction
        filho.waitForFinished(10000);
        return ids;
    }
};

}  // namespace

// A sale reported saved is committed: it is there, whole, after a kill right after the report.
TEST_F(VendaKillTest, ReportedSaleSurvivesKill)
{
    const QStringList ids = rodarEMatar(QStringLiteral("uma"), 1);
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("id_venda = '%1'").arg(ids[0])), 1);
    EXPECT_EQ(contar(QStringLiteral("venda_item")), 3);
    EXPECT_EQ(contar(QStringLiteral("venda_forma_pagamento")), 2);
}

// Killed in the middle of saving: every sale is whole or absent and every stock matches the
// items that are there.
TEST_F(VendaKillTest, KillInsideSavesLeavesWholeSalesAndConsistentStock)
{
    const QStringList ids = rodarEMatar(QStringLiteral("muitas"), 40);
    ASSERT_GE(ids.size(), 40);
    const qint64 vendas = contar(QStringLiteral("venda"));
    EXPECT_GE(vendas, ids.size());
    EXPECT_EQ(contar(QStringLiteral("venda_item")), 3 * vendas);
    EXPECT_EQ(contar(QStringLiteral("venda_forma_pagamento")), 2 * vendas);
    for (const QString& id : ids) EXPECT_EQ(contar(QStringLiteral("venda"), QStringLiteral("id_venda = '%1'").arg(id)), 1);
    for (int k = 0; k < 3; ++k) {
        const QString p = QStringLiteral("p%1").arg(k);
        const double vendido = db().scalar(QStringLiteral("SELECT COALESCE(SUM(qtd), 0) FROM venda_item WHERE id_produto = ?"), {p}).toDouble();
        EXPECT_DOUBLE_EQ(estoque(p).toDouble(), 100000.0 - vendido) << p.toStdString();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}
