/*
 * Starts a child process that finalises one stock entry over and over, kills it at an
 * unpredictable moment and checks that the database holds only whole finalisations. Parent and
 * child use the same database file, so SetUp() and conferir() close it before the next child
 * starts. Each round runs rodarEMatar() and then conferir(), with `anterior` carrying the live
 * version on to the next round.
 */
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "db_test.h"
#include "finalizacao_fixture.h"

using namespace finalizacao_teste;

namespace {

// Both numbers repeat the constants of the child program. Changing them on one side only breaks
// the counts in conferir().
constexpr int kItens = 500;
constexpr int kProdutos = 50;

// One "FINALIZADA id version" line of the child's output.
struct Relato {
    QString idEntrada;
    int versao = -1;
};

class EntradaKillTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The child refers to p0 to p49 but does not create them, so they must exist before it
        // starts.
        for (int k = 0; k < kProdutos; ++k) inserirProduto(db(), produtoFixo(QStringLiteral("p%1").arg(k)));
        SQFLiteHelper::closeDb();
    }
    // Starts the child in this test's folder and kills it once it reported `relatos`
    // finalisations; the last one it reported.
    std::optional<Relato> rodarEMatar(int relatos)
    {
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(ENTRADA_KILL_CHILD));
        EXPECT_TRUE(filho.waitForStarted(10000));
        std::optional<Relato> ultimo;
        int lidos = 0;
        // Also ends when 60 seconds pass without output or the child exits, so fewer reports than
        // asked for, or none, may come back.
        while (lidos < relatos && filho.waitForReadyRead(60000)) {
            // A line that has arrived only in part stays buffered until its rest comes. Several
            // whole lines may be read at once, so lidos can pass relatos.
            while (filho.canReadLine()) {
                const QStringList partes = QString::fromUtf8(filho.readLine()).trimmed().split(u' ');
                if (partes.size() == 3 && partes[0] == QStringLiteral("FINALIZADA")) {
                    ultimo = Relato{partes[1], partes[2].toInt()};
                    ++lidos;
                }
            }
        }
        filho.kill();  // SIGKILL: no destructor, no rollback of the open transaction
        // Waits until the process is gone, so that it no longer holds the file when conferir()
        // opens it.
        filho.waitForFinished(10000);
        return ultimo;
    }

    // Every finalisation is whole or absent; stock and prices are those of the live version.
    void conferir(const std::optional<Relato>& relato, std::optional<Relato>& anterior, const char* rodada)
    {
        SCOPED_TRACE(rodada);
        Database& d = db();
        EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const auto entradas = d.query(QStringLiteral("SELECT id_entrada, data_hora_deletado IS NOT NULL AS apagada FROM entrada"));
        int vivas = 0;
        QString idViva;
        for (const Row& e : entradas) {
            const QString id = e.text(u"id_entrada");
            const bool apagada = e.integer(u"apagada") == 1;
            const QString onde = QStringLiteral("id_entrada = '%1'").arg(id);
            EXPECT_EQ(contar(d, QStringLiteral("entrada_item"), onde), kItens);
            EXPECT_EQ(contar(d, QStringLiteral("entrada_item"), onde + QStringLiteral(" AND data_hora_deletado IS NOT NULL")), apagada ? kItens : 0);
            // The child's quantities run from 1 to 3, so an item's own adjustment is above zero
            // and its reversal below.
            EXPECT_EQ(contar(d, QStringLiteral("prod_ajuste_estoque"), onde + QStringLiteral(" AND qtd_ajuste > 0")), kItens);
            EXPECT_EQ(contar(d, QStringLiteral("prod_ajuste_estoque"), onde + QStringLiteral(" AND qtd_ajuste < 0")), apagada ? kItens : 0)
                << "a replaced version has its reversals, a live one none";
            if (!apagada) {
                ++vivas;
                idViva = id;
            }
        }
        // The first finalisation inserts the supplier and later ones reuse it.
        EXPECT_EQ(contar(d, QStringLiteral("fornecedor")), entradas.empty() ? 0 : 1);
        EXPECT_LE(vivas, 1);
        if (relato) {
            ASSERT_EQ(vivas, 1);
            // The reported entry must exist, though it may already be deleted in favour of a newer
            // version.
            EXPECT_EQ(contar(d, QStringLiteral("entrada"), QStringLiteral("id_entrada = '%1'").arg(relato->idEntrada)), 1);
        }
        // The live version is the last one reported or the one after it, committed unreported.
        const std::optional<Relato>& conhecido = relato ? relato : anterior;
        int versaoViva = -1;
        if (vivas == 1) {
            // If version 4 was reported for the live id, the live version is 4. If another id is
            // live, one more commit went through before the kill and it is 5. With nothing known
            // it is 0.
            versaoViva = conhecido && conhecido->idEntrada == idViva ? conhecido->versao : (conhecido ? conhecido->versao + 1 : 0);
            // The child sets the price to 10 plus the version, so version 5 sells at 15.
            EXPECT_DOUBLE_EQ(d.scalar(QStringLiteral("SELECT preco_venda FROM produto WHERE id_produto = 'p0'")).toDouble(), 10 + versaoViva);
            anterior = Relato{idViva, versaoViva};
        }
        for (int k = 0; k < kProdutos; ++k) {
            const QString p = QStringLiteral("p%1").arg(k);
            // Reversals cancel the replaced versions, so stock, the sum of adjustments and the
            // live quantities must agree. COALESCE gives 0 when no item is live.
            const double viva = d.scalar(QStringLiteral("SELECT COALESCE(SUM(quantidade), 0) FROM entrada_item WHERE id_produto = ? AND "
                                                        "data_hora_deletado IS NULL"),
                                         {p})
                                    .toDouble();
            EXPECT_DOUBLE_EQ(estoque(d, p), somaAjustes(d, p)) << p.toStdString();
            EXPECT_DOUBLE_EQ(estoque(d, p), viva) << p.toStdString();
        }
        SQFLiteHelper::closeDb();
    }
};

}  // namespace

// Killed at random points of finalising and re-finalising, then started again on the same file.
TEST_F(EntradaKillTest, EachFinalisationIsWholeOrAbsent)
{
    std::optional<Relato> anterior;
    const char* rodadas[] = {"primeira", "segunda", "terceira", "quarta"};
    for (const char* rodada : rodadas) {
        // bounded(3) yields 0 to 2, so the kill comes after one to three reports.
        const int relatos = 1 + QRandomGenerator::global()->bounded(3);
        const std::optional<Relato> relato = rodarEMatar(relatos);
        ASSERT_TRUE(relato) << rodada;
        conferir(relato, anterior, rodada);
    }
    // Versions start at 0 and each of the four rounds commits at least one more, so the last is at
    // least 3.
    EXPECT_GE(anterior->versao, 3);
}
