#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "db_test.h"
#include "shared/sqflite/database_health.h"
#include "shared/sqflite/schema_completion.h"

namespace {

class DatabaseHealthTest : public DbTest {
protected:
    // A file whose damage lies on a page that opening it never reads: the last leaf of a table
    // no start-up query touches.
    void fileWithHiddenDamage()
    {
        Database& d = db();
        d.executeScript(QStringLiteral("CREATE TABLE historico (id INTEGER PRIMARY KEY, texto TEXT);"));
        {
            Transaction txn(d);
            for (int i = 0; i < 2000; ++i) d.execute(QStringLiteral("INSERT INTO historico (texto) VALUES (?)"), {QString(100, QLatin1Char('h'))});
            txn.commit();
        }
        const qint64 page = d.scalar(QStringLiteral("SELECT MAX(pageno) FROM dbstat WHERE name = 'historico' AND pagetype = 'leaf'")).toLongLong();
        const qint64 size = d.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        SQFLiteHelper::closeDb();
        QFile f(SQFLiteHelper::getPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((page - 1) * size);
        f.write(QByteArray(size, '\0'));
    }
    void lastCheckAt(const QDateTime& when)
    {
        QFile f(DatabaseHealth::marcaVerificacao(SQFLiteHelper::getPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(when.toUTC().toString(Qt::ISODate).toLatin1());
    }
    void uncleanEnd() { DatabaseHealth::marcarAberto(SQFLiteHelper::getPath()); }
    QByteArray fileBytes()
    {
        QFile f(SQFLiteHelper::getPath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // What the start of another process in this folder reported.
    QString startInAnotherProcess()
    {
        QProcess child;
        child.setWorkingDirectory(workDir());
        child.start(QStringLiteral(SCHEMA_START_CHILD), {});
        EXPECT_TRUE(child.waitForFinished(60000));
        return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^(ID|ERRO) "))).join(QLatin1Char('\n'));
    }
};

}  // namespace

// The file is checked when the last session did not close it, or when the last check is a day
// old; a failed check is a damaged database (result code 11, which the start offers to repair).
TEST_F(DatabaseHealthTest, HiddenDamageIsFoundAfterAnUncleanEndOrOnceADay)
{
    const struct {
        const char* name;
        bool unclean;
        qint64 lastCheckSecsAgo;  // < 0: never checked
        bool found;
    } cases[] = {
        {"closed cleanly, checked an hour ago", false, 3600, false},
        {"not closed, checked an hour ago", true, 3600, true},
        {"closed cleanly, checked two days ago", false, 2 * 86400, true},
        {"closed cleanly, never checked", false, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SQFLiteHelper::getPath());
        fileWithHiddenDamage();
        QFile::remove(DatabaseHealth::marcaVerificacao(SQFLiteHelper::getPath()));
        if (c.lastCheckSecsAgo >= 0) lastCheckAt(QDateTime::currentDateTimeUtc().addSecs(-c.lastCheckSecsAgo));
        if (c.unclean) uncleanEnd();
        try {
            SQFLiteHelper::getDb();
            EXPECT_FALSE(c.found);
        } catch (const SqliteException& e) {
            EXPECT_TRUE(c.found) << e.toString().toStdString();
            EXPECT_EQ(e.primaryCode(), 11);
        }
        SQFLiteHelper::closeDb();
        DatabaseHealth::marcarFechado(SQFLiteHelper::getPath());
    }
}

TEST_F(DatabaseHealthTest, TheSessionMarkLastsFromOpenToCloseAndAPassedCheckIsRemembered)
{
    db().executeScript(QStringLiteral("CREATE TABLE t (x); INSERT INTO t VALUES (1);"));
    const QString path = SQFLiteHelper::getPath();
    EXPECT_TRUE(QFileInfo::exists(DatabaseHealth::marcaSessao(path)));
    SQFLiteHelper::closeDb();
    EXPECT_FALSE(QFileInfo::exists(DatabaseHealth::marcaSessao(path)));

    uncleanEnd();
    EXPECT_TRUE(DatabaseHealth::precisaVerificar(path));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT x FROM t")).toInt(), 1);
    SQFLiteHelper::closeDb();
    // Checked at that open: the next clean start is not checked again the same day.
    EXPECT_FALSE(DatabaseHealth::precisaVerificar(path));
    lastCheckAt(QDateTime::currentDateTimeUtc().addDays(1));  // a clock set back
    EXPECT_TRUE(DatabaseHealth::precisaVerificar(path));
}

// A file left with another vacuum mode (an older release, or a kill before the creation's
// VACUUM) is switched once at open; the shared connection never trusts the file's schema.
TEST_F(DatabaseHealthTest, OpenSwitchesTheVacuumModeOnceAndDistrustsTheSchema)
{
    db().executeScript(QStringLiteral("CREATE TABLE t (x); INSERT INTO t VALUES (1);"));
    EXPECT_EQ(SQFLiteHelper::getAutoVacuum(db()), AutoVacuum::incremental);
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA trusted_schema")).toInt(), 0);
    SQFLiteHelper::closeDb();
    {
        Database raw(SQFLiteHelper::getPath());
        raw.executeScript(QStringLiteral("PRAGMA auto_vacuum = NONE; VACUUM;"));
        ASSERT_EQ(SQFLiteHelper::getAutoVacuum(raw), AutoVacuum::none);
    }
    EXPECT_EQ(SQFLiteHelper::getAutoVacuum(db()), AutoVacuum::incremental);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT x FROM t")).toInt(), 1);
    EXPECT_EQ(db().userVersion(), SQFLiteHelper::kVersion);
}

// The schema id is the same in every process, so a second start finds nothing to complete and
// leaves the file as it was (no trigger dropped and made again).
TEST_F(DatabaseHealthTest, AStartInAnotherProcessFindsTheSameSchemaIdAndWritesNothing)
{
    const QString id = SchemaCompletion::storedSchemaId(db()).value_or(QString());
    ASSERT_EQ(id, SchemaCompletion::buildSchemaId());
    SQFLiteHelper::closeDb();
    const QByteArray before = fileBytes();
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(startInAnotherProcess(), QStringLiteral("ID ") + id);
        EXPECT_EQ(fileBytes(), before);
    }
}

// A start whose check is due checks before anything else: a damaged file is refused as found,
// even one whose stale schema id would otherwise have its triggers made again.
TEST_F(DatabaseHealthTest, ADamagedFileIsRefusedBeforeAnythingIsWrittenToIt)
{
    fileWithHiddenDamage();
    {
        Database raw(SQFLiteHelper::getPath());
        raw.execute(QStringLiteral("UPDATE esquema_banco SET valor = 'de outra versao'"));
    }
    uncleanEnd();
    const QByteArray found = fileBytes();
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        try {
            SQFLiteHelper::getDb();
            ADD_FAILURE() << "opened";
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.primaryCode(), 11);
        }
        EXPECT_EQ(fileBytes(), found);
    }
}
