/*
 * Kills a child process at four points of an upgrade from version 102 to 123 and inspects the file
 * it leaves on disk. SetUp prepares one pristine file and two references: that file's full dump
 * and the schema of a newly created file. Each round puts a copy of the pristine file in place,
 * runs and kills the child, then opens the file raw. Only after that does the application's own
 * open run, because it would finish the upgrade and hide the state the kill left.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "db_test.h"
#include "schema_catalogue.h"
#include "shared/sqflite/database_copy.h"
#include "shared/sqflite/schema_completion.h"
#include "shared/sqflite/sqflite_utils.h"
#include "upgrade_fixture.h"

namespace {

// The version goes in front so that two files with the same contents but different user_version
// values still compare as different.
QString dumpOf(Database& d) { return QStringLiteral("user_version %1\n").arg(d.userVersion()) + catalogue::dump(d); }

QStringList schemaOf(Database& d)
{
    static const QRegularExpression hora(QStringLiteral(R"('\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3,6}')"));
    QStringList out;
    // A bare underscore in LIKE matches any character, so it is escaped to leave out just the
    // names that begin with a literal sqlite_. Automatic indexes have no SQL text and fall to the
    // first condition.
    for (const Row& r : d.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite@_%' ESCAPE '@'")))
        out << r.text(u"sql").replace(hora, QStringLiteral("'<hora>'"));
    out.sort();
    return out;
}

class SchemaUpgradeKillTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        pristine_ = pathOf(QStringLiteral("v102.db"));
        UpgradeFixture::create(pristine_, 102, [](Database& d) { UpgradeFixture::fillShop(d, 500, 1000, 20000); });
        Database d(pristine_, Database::OpenMode::ReadWrite);
        before_ = dumpOf(d);
        auto novo = SQFLiteHelper::abrir(pathOf(QStringLiteral("novo.db")));
        newSchema_ = schemaOf(*novo);
    }

    // A fresh copy of the version-102 file as the live database, nothing else beside it.
    void resetLive()
    {
        // The database must be closed before this runs. Emptying the folder keeps a journal or
        // backup of the previous round from being taken for this round's.
        QDir pasta(SQFLiteHelper::databasesDir());
        pasta.removeRecursively();
        QDir().mkpath(pasta.path());
        ASSERT_TRUE(QFile::copy(pristine_, SQFLiteHelper::getPath()));
    }

    // Runs the child until it announces `phase`, then kills it (SIGKILL: no rollback, no flush).
    QStringList runAndKill(const QString& phase)
    {
        QProcess child;
        child.setWorkingDirectory(workDir());
        child.start(QStringLiteral(SCHEMA_UPGRADE_CHILD), {phase});
        EXPECT_TRUE(child.waitForStarted(10000));
        QStringList lines;
        bool reached = false;
        // The minute is the limit for each silence, not for the whole run. The loop also ends when
        // the child exits, which leaves reached false.
        while (!reached && child.waitForReadyRead(60000)) {
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                lines << line;
                if (line.startsWith(QStringLiteral("FASE ") + phase)) reached = true;
            }
        }
        // This is a non-fatal check, so the child is still killed and reaped when the phase never
        // came.
        EXPECT_TRUE(reached) << lines.join(QLatin1Char('\n')).toStdString();
        child.kill();
        child.waitForFinished(10000);
        return lines;
    }

    QString pristine_, before_;
    QStringList newSchema_;
};

// Killed at any moment of the upgrade, the file is whole and either the old one or the upgraded
// one; a normal open then finishes, and a copy under its final name is the old file.
TEST_F(SchemaUpgradeKillTest, AKillAtAnyMomentLeavesTheOldFileOrTheNewOne)
{
    for (const QString phase : {QStringLiteral("copia"), QStringLiteral("passo 110"), QStringLiteral("reconstruida"), QStringLiteral("commit")}) {
        SCOPED_TRACE(phase.toStdString());
        SQFLiteHelper::closeDb();
        resetLive();
        runAndKill(phase);
        {
            // Opened for writing because SQLite may have to roll back a journal the kill left
            // behind.
            Database d(SQFLiteHelper::getPath(), Database::OpenMode::ReadWrite);
            EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            const int version = d.userVersion();
            // Until the commit, nothing of the upgrade may show. A kill at "commit" can land on
            // either side, so the version found then decides which reference applies.
            if (phase != u"commit") EXPECT_EQ(version, 102);
            if (version == 102) {
                EXPECT_EQ(dumpOf(d), before_);
            } else {
                EXPECT_EQ(version, 123);
                EXPECT_EQ(schemaOf(d), newSchema_);
                EXPECT_EQ(SchemaCompletion::storedSchemaId(d), SchemaCompletion::buildSchemaId());
            }
        }
        const QDir pasta(SQFLiteHelper::databasesDir());
        for (const QString& copia : pasta.entryList({QStringLiteral("quelvo_db_backup_versao_*.db")})) {
            Database c(pasta.filePath(copia), Database::OpenMode::ReadWrite);
            EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            EXPECT_EQ(c.userVersion(), 102) << copia.toStdString();
        }
        if (phase == u"copia") EXPECT_TRUE(pasta.entryList({QStringLiteral("quelvo_db_backup_versao_*")}).isEmpty());

        Database& d = *SQFLiteHelper::getDb();
        EXPECT_EQ(d.userVersion(), 123);
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt(), 20000);
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM venda_item")).toInt(), 40000);
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM cliente_endereco")).toInt(), 0);  // no customer had a city
        EXPECT_EQ(schemaOf(d), newSchema_);
        EXPECT_FALSE(QFileInfo::exists(pasta.filePath(DatabaseCopy::nomeTemporario())));
    }
}

}  // namespace
