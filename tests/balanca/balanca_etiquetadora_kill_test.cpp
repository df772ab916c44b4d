/*
 * Checks that killing a process in the middle of its work leaves neither a half-made product
 * choice nor a broken export file. matarEm() starts a child program in the test's own folder,
 * waits for the word it prints at a known point and kills it; the test then inspects the database
 * or file left behind.
 */
#include <random>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/produto/repositories/produto_repository_local.h"

namespace {

class BalancaEtiquetadoraKillTest : public DbTest {
protected:
    // Runs the child until it reports `onde`, waits `depois` and kills it (SIGKILL: no rollback).
    void matarEm(const char* modo, const QString& onde, std::chrono::milliseconds depois = {})
    {
        QProcess filho;
        // The child works on the database and export folder of its current directory, so it must
        // start in this test's folder for the results to be visible here.
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(BALANCA_ETIQUETADORA_KILL_CHILD), {QString::fromLatin1(modo)});
        ASSERT_TRUE(filho.waitForStarted(10000));
        QString lido;
        while (!lido.contains(onde) && filho.waitForReadyRead(60000)) lido += QString::fromUtf8(filho.readAll());
        if (depois.count() > 0) QThread::msleep(static_cast<unsigned long>(depois.count()));
        filho.kill();
        filho.waitForFinished(10000);
        // Checked after the kill, so the child has already been ended even when the word never
        // came.
        ASSERT_TRUE(lido.contains(onde)) << lido.toStdString();
    }
    void produto(const QString& descricao)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = descricao;
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade LIMIT 1")).toString();
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        // The subgroup is looked up by the chosen group, so that the two belong together.
        p.prodSubgrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {*p.prodGrupo->base.id}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        ProdutoRepositoryLocal().save(p);
    }
};

}  // namespace

TEST_F(BalancaEtiquetadoraKillTest, KilledInsideTheProductChoiceNoFlagChanged)
{
    for (int i = 0; i < 30; ++i) produto(QStringLiteral("Produto %1").arg(i));
    // Closes this process's connection before the child opens the same database; db() is used
    // again only after the kill.
    SQFLiteHelper::closeDb();
    matarEm("escolha", QStringLiteral("DENTRO"));
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE codigo_produto_balanca_etiquetadora_habilitado = 1")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE codigo_produto_balanca_etiquetadora IS NOT NULL")).toInt(), 0);
}

TEST_F(BalancaEtiquetadoraKillTest, KilledWhileWritingTheFileTheNameHoldsOneWholeFile)
{
    std::mt19937 sorte(std::random_device{}());
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        // The word comes after the first complete export, so a file exists by then. The random
        // delay of 0 to 150 ms lets the kill land at different points of the later rewrites.
        matarEm("exportacao", QStringLiteral("ESCRITO"), std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(sorte)));
        QFile f(QDir(workDir()).filePath(QStringLiteral("exportacao/ITENSMGV.TXT")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // 20,000 records of 156 characters and their line feeds, all of one list.
        ASSERT_EQ(bytes.size(), 20000 * 157);
        // The price takes six characters from offset 9 of a record: 1 is written as 000100 in one
        // list and 2 as 000200 in the other.
        const QByteArray preco = bytes.mid(9, 6);
        EXPECT_TRUE(preco == "000100" || preco == "000200") << preco.toStdString();
        // Samples every 997th record, 21 in all. A file mixed from both lists could have the right
        // size, but its prices would differ.
        for (int i = 0; i < 20000; i += 997) EXPECT_EQ(bytes.mid(i * 157 + 9, 6), preco) << i;
    }
}
