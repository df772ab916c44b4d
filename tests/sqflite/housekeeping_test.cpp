/*
 * Runs the restore point (criar, then restaurar) and the start-up clean-up against real files and
 * a real database, then checks by folder listing, existence and row counts what is left. The
 * clean-up tells files apart by name, size and modification time, so the fixture writes files of a
 * chosen size and back-dates them before limparArquivosTemporarios runs. The restore tests work
 * the other way round: they change the database after a point was made, or damage the point, and
 * read the rows back.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "db_test.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_ponto_de_restauracao.h"
#include "shared/utils/rotinas_utils.h"

namespace {

class HousekeepingTest : public DbTest {
protected:
    // Adds the one row that the refused-restore test counts at its end to show that the live
    // database survived.
    void withCompany()
    {
        db().executeScript(
            QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, cpf_cnpj) VALUES ('empresa', '11222333000181');"));
    }
    // Creates missing parent folders, writes `size` bytes of 'x' and back-dates the file. An
    // existing file of that name is truncated, and the content is never a valid SQLite header.
    QString file(const QString& path, qint64 size, int daysAgo)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        // Closed before setAge, because a late flush of buffered bytes would renew the
        // modification time.
        f.close();
        setAge(path, daysAgo);
        return path;
    }
    // The time set is now minus daysAgo minus extraSeconds, so a negative extraSeconds makes the
    // file newer. ASSERT_TRUE needs a void function and leaves just this one on failure; the test
    // itself goes on.
    static void setAge(const QString& path, int daysAgo, int extraSeconds = 0)
    {
        QFile f(path);
        // ReadWrite gives setFileTime an open file without truncating it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-daysAgo).addSecs(-extraSeconds),
                                  QFileDevice::FileModificationTime));
    }
    // Sorted by name, so the expected lists must be written in that order.
    QStringList namesIn(const QString& dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
};

}  // namespace

// Row 1 precedes the first point, row 2 the second call and row 3 the restore. A count of 1 proves
// that the first point was used; 2 would mean that the second call replaced it.
TEST_F(HousekeepingTest, RestorePointGivesBackTheDatabaseAsItWasAtCreation)
{
    withCompany();
    db().executeScript(QStringLiteral("CREATE TABLE t (x); INSERT INTO t VALUES (1);"));
    SQFlitePontoDeRestauracao::criar();
    db().executeScript(QStringLiteral("INSERT INTO t VALUES (2);"));
    SQFlitePontoDeRestauracao::criar();  // the pending point stays as it was
    db().executeScript(QStringLiteral("INSERT INTO t VALUES (3);"));

    SQFlitePontoDeRestauracao::restaurar();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    EXPECT_FALSE(SQFlitePontoDeRestauracao::backupJaExiste());
    const QStringList left = namesIn(SQFlitePontoDeRestauracao::pasta());
    // Must stop the test on an empty list, as left[0] is read next. The remaining file has a
    // stamped name and no longer counts as a pending point.
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ponto_restauracao_\\d{8}_\\d{6}\\.db$")).match(left[0]).hasMatch());
}

TEST_F(HousekeepingTest, RestoreRefusesAMissingOrBrokenPointAndKeepsTheLiveDatabase)
{
    withCompany();
    SQFLiteHelper::closeDb();
    try {
        SQFlitePontoDeRestauracao::restaurar();
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Arquivo de backup não encontrado."));
    }
    // The point now exists but holds 4096 bytes of 'x', so the refusal has to come from its
    // content and not from its absence.
    file(SQFlitePontoDeRestauracao::pontoPendente(), 4096, 0);  // not a database
    EXPECT_THROW(SQFlitePontoDeRestauracao::restaurar(), AppException);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa")).toInt(), 1);
}

TEST_F(HousekeepingTest, StartUpKeepsTheLargestRecentAndTheNewestOtherRestorePoint)
{
    const QString dir = SQFlitePontoDeRestauracao::pasta();
    // b.db is the largest (5 MiB, 4 days) and a.db the newest of the others (3 days), so both
    // stay; c.db at 30 days goes.
    file(dir + QStringLiteral("a.db"), 2 << 20, 3);
    file(dir + QStringLiteral("b.db"), 5 << 20, 4);
    file(dir + QStringLiteral("c.db"), 1 << 20, 30);
    RotinasUtils::limparArquivosTemporarios();
    EXPECT_EQ(namesIn(dir), (QStringList{QStringLiteral("a.db"), QStringLiteral("b.db")}));

    for (const char* n : {"x.db", "y.db", "z.db"}) file(dir + QLatin1String(n), 10, 20);
    // The three files were written moments apart, with equal size and age. The added minute makes
    // y.db clearly the newest, and at 20 days just that one stays.
    setAge(dir + QStringLiteral("y.db"), 20, -60);  // a minute newer
    QFile::remove(dir + QStringLiteral("a.db"));
    QFile::remove(dir + QStringLiteral("b.db"));
    RotinasUtils::limparArquivosTemporarios();
    EXPECT_EQ(namesIn(dir), QStringList{QStringLiteral("y.db")});
}

TEST_F(HousekeepingTest, StartUpDeletesOldTemporaryFilesBackupsAndAllButTheNewestSupersededDatabase)
{
    db();  // the live database exists
    const QString dbDir = RotinasUtils::databaseDirectory();
    const QString temp = RotinasUtils::temporaryDirectory();
    // 30 days is old enough to go and 29 is not. The two backups go at age 0, whatever their
    // letter case or subfolder.
    file(temp + QStringLiteral("/velho.pdf"), 10, 30);
    file(temp + QStringLiteral("/novo.pdf"), 10, 29);
    file(temp + QStringLiteral("/sub/backup_20260101_101010.DB"), 10, 0);
    file(temp + QStringLiteral("/Backup.zip"), 10, 0);
    file(dbDir + QStringLiteral("/quelvo_db_deletado_20260110.db"), 10, 60);
    file(dbDir + QStringLiteral("/quelvo_db_deletado_20260210.db"), 10, 30);
    file(dbDir + QStringLiteral("/quelvo_db.db-journal"), 10, 90);

    QStringList progress;
    RotinasUtils::limparArquivosTemporarios([&](const QString& t) { progress << t; });
    // Three deletions are announced although four files go: the superseded database is not part of
    // the count.
    EXPECT_EQ(progress, (QStringList{QStringLiteral("Limpando arquivos temporários..."), QStringLiteral("Verificando backups..."),
                                     QStringLiteral("Deletando arquivos temporários 1 de 3..."),
                                     QStringLiteral("Deletando arquivos temporários 2 de 3..."),
                                     QStringLiteral("Deletando arquivos temporários 3 de 3...")}));
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/velho.pdf")));
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("/novo.pdf")));
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/sub/backup_20260101_101010.DB")));
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/Backup.zip")));
    EXPECT_FALSE(QFileInfo::exists(dbDir + QStringLiteral("/quelvo_db_deletado_20260110.db")));
    EXPECT_TRUE(QFileInfo::exists(dbDir + QStringLiteral("/quelvo_db_deletado_20260210.db")));
    EXPECT_TRUE(QFileInfo::exists(dbDir + QStringLiteral("/quelvo_db.db-journal")));
    EXPECT_TRUE(QFileInfo::exists(SQFLiteHelper::getPath()));
}

TEST_F(HousekeepingTest, StartUpDeletesWhatAnInterruptedRestoreOrRepairLeftButNotTheLiveJournals)
{
    db();
    const QString live = SQFLiteHelper::getPath();
    const QString dbDir = RotinasUtils::databaseDirectory();
    const QStringList leftovers = {live + QStringLiteral(".restaurar"), live + QStringLiteral(".restaurar-wal"),
                                   live + QStringLiteral(".restaurar-shm"), live + QStringLiteral(".restaurar-journal"),
                                   dbDir + QStringLiteral("/quelvo_db_recuperado.db"),
                                   dbDir + QStringLiteral("/quelvo_db_recuperado.db-journal")};
    const QStringList kept = {live + QStringLiteral("-wal"), live + QStringLiteral("-shm"), live + QStringLiteral("-journal")};
    // All are written with age 0, so name alone decides: the live file's own -wal, -shm and
    // -journal stay, while the same suffixes after .restaurar go.
    for (const QString& f : leftovers + kept) file(f, 10, 0);

    RotinasUtils::limparArquivosTemporarios();
    for (const QString& f : leftovers) EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    for (const QString& f : kept) EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(live));
}
