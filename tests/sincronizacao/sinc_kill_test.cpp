/*
 * Checks that queue rows and business rows commit together, by killing a writing child process at
 * random moments. The test prepares the shop, closes its own database and starts the child in the
 * same folder, reads the child's reports from its output and kills it. It then opens the database
 * again and compares the sales and withdrawals with their queue rows. Three rounds run on the same
 * file without clearing it, so later rounds recheck the earlier rows too.
 */
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include "sinc_test_support.h"
#include "sqflite/db_test.h"

using namespace sinc_test;

namespace {

class SincKillTest : public DbTest {};

// Returns the first column sorted, so two queries compare regardless of row order; duplicates are
// kept, so a write queued twice makes the lists differ.
QStringList colunas(Database& db, const QString& sql)
{
    QStringList out;
    for (const Row& r : db.query(sql)) out << r.value(0).toString();
    out.sort();
    return out;
}

}  // namespace

// Killed at any moment, the child leaves one queue row for each committed sale and withdrawal,
// and none for anything rolled back with the kill.
TEST_F(SincKillTest, TheQueueHoldsExactlyTheCommittedWrites)
{
    db().executeScript(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_dispositivo = ?"), {kEste});
    // The child sells product "p0", and the large stock leaves room for its many sales.
    db().execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                "origem_mercadoria, codigo_produto, qtd_estoque) VALUES ('p0', 'Produto', (SELECT id_prod_unidade "
                                "FROM prod_unidade LIMIT 1), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, 1, 1000000)"));
    db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) "
                                "VALUES ('caixa', '2000-01-01T00:00:00', ?)"), {kEste});
    // Closed so that the child opens the prepared file while this process holds no connection to
    // it.
    SQFLiteHelper::closeDb();
    for (int rodada = 0; rodada < 3; ++rodada) {
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filho.start(QStringLiteral(SINC_KILL_CHILD), {});
        ASSERT_TRUE(filho.waitForStarted(10000));
        QStringList relatadas;
        // Between 20 and 59 reports, so the rounds stop at different points.
        const int alvo = 20 + int(QRandomGenerator::global()->bounded(40));
        // The inner loop takes complete lines only; a partly received line waits for more data.
        // The outer one ends at the target or after 20 seconds of silence, which the size check
        // after the kill then catches.
        while (relatadas.size() < alvo && filho.waitForReadyRead(20000))
            while (filho.canReadLine()) {
                const QString linha = QString::fromUtf8(filho.readLine()).trimmed();
                if (linha.startsWith(QStringLiteral("VENDA ")) || linha.startsWith(QStringLiteral("SANGRIA "))) relatadas << linha;
            }
        // A little later still, so the kill falls anywhere inside a write.
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
        filho.kill();
        filho.waitForFinished(10000);
        ASSERT_GE(relatadas.size(), alvo);

        Database& banco = db();
        const QStringList vendas = colunas(banco, QStringLiteral("SELECT id_venda FROM venda"));
        const QStringList sangrias = colunas(banco, QStringLiteral("SELECT id_sangria FROM sangria"));
        // Equality works both ways: a committed sale without a queue row fails, and so does a
        // queue row whose sale was rolled back.
        EXPECT_EQ(colunas(banco, QStringLiteral("SELECT id_entidade FROM sincronizacao WHERE nome_entidade = 'venda' AND operacao = 'insert'")),
                  vendas);
        EXPECT_EQ(colunas(banco, QStringLiteral("SELECT id_entidade FROM sincronizacao WHERE nome_entidade = 'sangria' AND operacao = 'insert'")),
                  sangrias);
        // A report follows its commit, so each reported id must be stored. The reverse is not
        // demanded, since the kill can fall between a commit and its report.
        for (const QString& linha : relatadas) {
            const QString id = linha.section(QLatin1Char(' '), 1);
            EXPECT_TRUE(linha.startsWith(QStringLiteral("VENDA")) ? vendas.contains(id) : sangrias.contains(id)) << linha.toStdString();
        }
        EXPECT_EQ(banco.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        SQFLiteHelper::closeDb();
    }
}
