/*
 * Exercises the opening of the application's SQLite file, from creation and upgrade to completion
 * of an older build, and the readers that turn stored text into times. The database tests first
 * register CreationBatch steps or prepare a raw file with a chosen user version, and then ask
 * SQFLiteHelper for the connection, because opening is what triggers the work under test. The
 * helper keeps one connection for the process, so a test that swaps the file behind it has to
 * close that connection first. The time tests take DbTime's plain parse or fromCursor as the
 * reference and hold the cached and wall-clock readers to it.
 */
#include <atomic>
#include <thread>

#include <QFileInfo>

#include <gtest/gtest.h>

#include "com_fuso.h"
#include "db_test.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_utils.h"
#include "test_entities.h"
#include "utilvano/utils/local_time.h"

namespace {

class SQFLiteHelperTest : public DbTest {};

int countOf(Database& db, const QString& sql) { return db.scalar(sql).toInt(); }

}  // namespace

TEST_F(SQFLiteHelperTest, TwoFirstRequestsFromTwoThreadsOpenTheFileOnce)
{
    // Atomic because the creation step runs on whichever thread gets to open the file, while the
    // main thread reads the total.
    std::atomic<int> creations{0};
    // The step counts its own runs, so a file created twice would show as 2 even if both threads
    // ended up with a connection.
    CreationBatch::setTableStep(85, [&](Batch& b) {
        ++creations;
        ItemRepositoryLocal().create(b);
    });
    // Each thread writes its own pointer, and both joins come before the first read, so these two
    // need no lock.
    std::shared_ptr<Database> a, b;
    std::thread t1([&] { a = SQFLiteHelper::getDb(); });
    std::thread t2([&] { b = SQFLiteHelper::getDb(); });
    t1.join();
    t2.join();
    EXPECT_EQ(a.get(), b.get());
    // a and b still own the connection here, so an equal address means the same object and not a
    // freed one whose memory was used again.
    EXPECT_EQ(SQFLiteHelper::getDb().get(), a.get());
    EXPECT_EQ(creations.load(), 1);
}

TEST_F(SQFLiteHelperTest, NewFileHasItsVersionPragmasSeedRowsAndTriggersAfterTheSeeds)
{
    // A settings table with its seed row in the first slot, and a trigger that would refuse
    // that seed row: triggers come after every seed, so the row is there.
    CreationBatch::setTableStep(1, [](Batch& b) {
        b.add(QStringLiteral("CREATE TABLE app_config (id_app_config TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, "
                             "data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, serial_hardware TEXT, versao TEXT)"));
        // The insert leaves serial_hardware out. The serial found further down must therefore have
        // been written by the opening code after the seed, not by this row.
        b.add(QStringLiteral("INSERT INTO app_config (id_app_config, data_hora_criado, versao) VALUES (?, ?, ?)"),
              {QStringLiteral("cfg"), DbTime::nowText(), QStringLiteral("1.0.0")});
    });
    CreationBatch::setTriggerStep(2, [](Batch& b) {
        // With no WHEN clause the trigger aborts any insert made after it exists, so running it
        // before the seed would make the whole creation fail.
        b.add(QStringLiteral("CREATE TRIGGER app_config_insert_validate BEFORE INSERT ON app_config "
                             "BEGIN SELECT RAISE(ABORT, 'Apenas um registro de configuração.'); END"));
    });
    // Adds the item trigger in slot 37. Together with slot 2 above it gives two triggers whose
    // creation order can be compared.
    registerTestTables();

    // This opens the file for the first time, so the steps above had to be registered before it.
    Database& d = db();
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("databases/quelvo_db.db"))));
    EXPECT_EQ(SQFLiteHelper::getPath(), pathOf(QStringLiteral("databases/quelvo_db.db")));
    EXPECT_EQ(d.userVersion(), 123);
    EXPECT_EQ(SQFLiteHelper::getAutoVacuum(d), AutoVacuum::incremental);
    // foreign_keys belongs to the connection and is not stored in the file, so it has to be turned
    // on at every open.
    EXPECT_EQ(countOf(d, QStringLiteral("PRAGMA foreign_keys")), 1);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT serial_hardware FROM app_config")).toString(), DeviceInfoPluginBase::instance().serial());
    // Keeps the comparison above from passing with two empty texts.
    EXPECT_FALSE(DeviceInfoPluginBase::instance().serial().isEmpty());
    const QStringList triggers = SQFliteUtils::getAllTriggers(d);
    // indexOf gives -1 for a missing name, and -1 is less than any position found. This line alone
    // would pass without the first trigger, which is why the next one asks for at least 0.
    EXPECT_LT(triggers.indexOf(QStringLiteral("app_config_insert_validate")), triggers.indexOf(QStringLiteral("item_insert_validate")));
    EXPECT_GE(triggers.indexOf(QStringLiteral("app_config_insert_validate")), 0);
    // No step set in this test creates this table, so replacing slot 1 left the rest of the
    // creation in place.
    EXPECT_TRUE(SQFliteUtils::tableExists(d, QStringLiteral("app_config_default_uf")));
    EXPECT_TRUE(SQFliteUtils::tableExists(d, QStringLiteral("pedido_linha")));
}

TEST_F(SQFLiteHelperTest, FailedCreationLeavesAnEmptyVersionZeroFileAndTheNextOpenTriesAgain)
{
    registerTestTables();
    // The unclosed column list is a syntax error, so creation stops with an exception and whatever
    // the other steps had created must be undone with it.
    CreationBatch::setTableStep(84, [](Batch& b) { b.add(QStringLiteral("CREATE TABLE quebrada (")); });
    EXPECT_THROW(SQFLiteHelper::getDb(), SqliteException);
    {
        // A raw connection shows what the failure left behind without starting creation again. The
        // block closes it before the helper opens the file once more.
        Database raw(SQFLiteHelper::getPath());
        EXPECT_EQ(raw.userVersion(), 0);
        EXPECT_TRUE(SQFliteUtils::getAllTables(raw).empty());
    }
    // An empty function takes the broken step out of its slot. The next open in the same process
    // must then succeed, so the failure may not leave a half-open connection in the helper.
    CreationBatch::setTableStep(84, {});
    Database& d = db();
    EXPECT_EQ(d.userVersion(), 123);
    EXPECT_TRUE(SQFliteUtils::tableExists(d, QStringLiteral("item")));
}

TEST_F(SQFLiteHelperTest, FilesOfThisVersionAreCompletedAndNewerOnesLeftAlone)
{
    registerTestTables();
    for (int version : {123, 130}) {
        // Without this the second round would get the cached connection of the first, and the file
        // written below would not be opened by the helper at all.
        SQFLiteHelper::closeDb();
        QFile::remove(SQFLiteHelper::getPath());
        {
            Database raw(SQFLiteHelper::getPath());
            // Gives the file one table that creation does not know, to tell a file completed in
            // place from one that was replaced.
            raw.executeScript(QStringLiteral("CREATE TABLE antiga (x INTEGER);"));
            raw.setUserVersion(version);
        }
        Database& d = db();
        EXPECT_EQ(d.userVersion(), version);
        // A file of this version gets the tables it lacks; one of a newer release is not touched.
        EXPECT_EQ(SQFliteUtils::tableExists(d, QStringLiteral("item")), version == 123) << version;
        EXPECT_TRUE(SQFliteUtils::tableExists(d, QStringLiteral("antiga")));
        // Holds for the newer file too: its tables are left alone, but the connection still needs
        // its own setting.
        EXPECT_EQ(countOf(d, QStringLiteral("PRAGMA foreign_keys")), 1);
    }
}

TEST_F(SQFLiteHelperTest, OlderFileWithoutUpgradeStepsIsRefusedAndKeepsItsVersion)
{
    // Below the oldest version there are no steps: refused. At 100 the steps run and fail on a
    // file without the tables they expect. Either way the version stays.
    for (int versao : {-1, 100}) {
        SCOPED_TRACE(versao);
        {
            Database raw(SQFLiteHelper::getPath());
            raw.setUserVersion(versao);
        }
        // The exception type tells the two paths apart: AppException is the helper's own refusal,
        // SqliteException comes from a statement of an upgrade step.
        if (versao < 1) EXPECT_THROW(SQFLiteHelper::getDb(), AppException);
        else EXPECT_THROW(SQFLiteHelper::getDb(), SqliteException);
        // Read through a fresh raw connection, so the version comes from the file and not from
        // anything the helper holds. For 100 it also shows that the steps which ran did not move
        // the version forward.
        Database raw(SQFLiteHelper::getPath());
        EXPECT_EQ(raw.userVersion(), versao);
    }
}

TEST_F(SQFLiteHelperTest, UpgraderRunsInsideTheOpenTransactionWithOldAndNewVersions)
{
    {
        Database raw(SQFLiteHelper::getPath());
        raw.setUserVersion(121);
    }
    std::vector<int> seen;
    SQFLiteHelper::setUpgrader([&](Database& d, int from, int to) {
        EXPECT_TRUE(d.inTransaction());
        seen = {from, to};
        // Created inside the upgrade transaction, so finding the table after the open shows that
        // the transaction was committed.
        d.execute(QStringLiteral("CREATE TABLE nova (x)"));
    });
    Database& d = db();
    // The upgrader is kept outside this test and captures seen by reference. Left in place, a
    // later upgrade would write to a vector that no longer exists.
    SQFLiteHelper::setUpgrader({});
    // 121 is the version written to the raw file, 123 the one the open brings it to.
    EXPECT_EQ(seen, (std::vector<int>{121, 123}));
    EXPECT_EQ(d.userVersion(), 123);
    EXPECT_TRUE(SQFliteUtils::tableExists(d, QStringLiteral("nova")));
}

TEST_F(SQFLiteHelperTest, ExecuteScriptsSkipsEmptyTextsAndFailuresAndNeverOpensForNothing)
{
    // Opening creates the file, so its absence afterwards proves that an empty list did not ask
    // for the connection.
    SQFLiteHelper::executeScripts({});
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("databases/quelvo_db.db"))));

    registerTestTables();
    // Of the four texts the first and last are valid, the second is empty and the third names a
    // table that does not exist. A count of 2 therefore shows that the last one still ran after
    // the failure.
    SQFLiteHelper::executeScripts({QStringLiteral("INSERT INTO item (id_item, descricao) VALUES ('1', 'a')"), QString(),
                                   QStringLiteral("INSERT INTO inexistente VALUES (1)"),
                                   QStringLiteral("INSERT INTO item (id_item, descricao) VALUES ('2', 'b')")});
    EXPECT_EQ(countOf(db(), QStringLiteral("SELECT COUNT(*) FROM item")), 2);
}

TEST(AutoVacuumTest, ValuesAndTexts)
{
    EXPECT_EQ(autoVacuumGetByValue(2), AutoVacuum::incremental);
    EXPECT_EQ(autoVacuumGetByValue(0), AutoVacuum::none);
    EXPECT_FALSE(autoVacuumGetByValue(7).has_value());
    EXPECT_EQ(autoVacuumText(AutoVacuum::full), QStringLiteral("AutoVacuum.full"));
    EXPECT_EQ(operacaoText(Operacao::Delete), QStringLiteral("Operacao.Delete"));
}

TEST(DbTimeTest, WritesLocalIsoTextAndReadsBothStoredForms)
{
    // 12 milliseconds, and one-digit month, day, hour, minute and second, so that missing zero
    // padding would show in the text.
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 4, 12));
    EXPECT_EQ(DbTime::toText(t), QStringLiteral("2026-03-07T09:05:04.012"));
    // A missing time reads as midnight, and digits after the milliseconds are dropped, so .012345
    // equals t. A comma and a leading space are accepted. February 30, month 13 and hour 24 give
    // nothing instead of rolling over to a nearby date.
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2026-03-07T09:05:04.012", t},
        {"2026-03-07 09:05:04", QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))},
        {"2026-03-07T09:05:04.012345", t},
        {"2026-03-07T09:05", QDateTime(QDate(2026, 3, 7), QTime(9, 5))},
        {"2026-03-07", QDateTime(QDate(2026, 3, 7), QTime(0, 0))},
        {"2026-03-07T09:05:04,012", t},
        {" 2026-03-07T09:05:04.012", t},
        {"2026-02-30T10:00:00", std::nullopt},
        {"2026-13-07T09:05:04.012", std::nullopt},
        {"2026-03-07T24:00:00.000", std::nullopt},
        {"2026-03-07T09:05:0x.012", std::nullopt},
        {"", std::nullopt},
        {"ontem", std::nullopt},
    };
    for (const Case& c : cases) {
        // The two entry points take UTF-16 and UTF-8 text and have to agree on every case, the
        // refused ones included.
        EXPECT_EQ(DbTime::parse(QString::fromLatin1(c.text)), c.expected) << c.text;
        EXPECT_EQ(DbTime::parseUtf8(c.text), c.expected) << c.text;
    }
    // A query's cache of times gives what the parse gives, the second time from what it kept.
    DbTime::CacheHoras cache;
    for (int vez = 0; vez < 2; ++vez)
        for (const Case& c : cases) EXPECT_EQ(cache.texto(c.text), c.expected) << c.text << " (" << vez << ")";
    // The Z text is an instant in UTC and is returned in local time: three hours behind UTC, 12:05
    // reads as 09:05. The expected value is converted the same way, so the test does not depend on
    // the machine's zone.
    EXPECT_EQ(DbTime::parse(u"2026-03-07T12:05:04.012Z"), QDateTime(QDate(2026, 3, 7), QTime(12, 5, 4, 12), Qt::UTC).toLocalTime());
}

// The wall-clock read of a stored time gives the date and time the zoned read shows, for every
// stored form; nothing for NULL, a number or unreadable text. The stored-form read takes the
// stored form only.
TEST_F(SQFLiteHelperTest, WallClockReadOfAStoredTimeAgreesWithTheZonedRead)
{
    Database& d = db();
    // v has no declared type, so SQLite keeps texts as texts and the number as a number. A TEXT
    // column would turn 20260307 into text.
    d.executeScript(QStringLiteral("CREATE TABLE t (n INTEGER PRIMARY KEY, v);"));
    // The first value is the only one in the form toText writes, and the loop below relies on it
    // being first. The first six are readable times, the other seven are not.
    const QVariantList valores = {QStringLiteral("2026-03-07T09:05:04.012"), QStringLiteral("2026-03-07 09:05:04"),
                                  QStringLiteral("2026-03-07T09:05:04.012345"), QStringLiteral("2026-03-07"),
                                  QStringLiteral("2026-03-07T12:05:04.012Z"), QStringLiteral("2026-03-07T09:05:04-03:00"),
                                  QStringLiteral("2026-02-30T10:00:00.000"), QStringLiteral("2026-03-07T24:00:00.000"),
                                  QStringLiteral("2026-03-07T09:05:0x.012"), QStringLiteral("ontem"), QString(), QVariant(), 20260307};
    for (const QVariant& v : valores) d.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {v});
    int lidas = 0, comHora = 0;
    d.forEachCursor(QStringLiteral("SELECT v FROM t ORDER BY n"), {}, [&](const RowCursor& r) {
        // Rows come back in insertion order through n, so lidas indexes the value that was stored.
        // It is already raised here, which makes it 1 during the first row.
        SCOPED_TRACE(valores[lidas++].toString().toStdString());
        QDate data;
        QTime hora;
        const bool lida = DbTime::wallClockFromCursor(r, 0, data, hora);
        const std::optional<QDateTime> zonada = DbTime::fromCursor(r, 0);
        // The stored form alone, which gives back the zoned read itself; nothing else is touched.
        QDate dataGravada(1999, 1, 1);
        QTime horaGravada(1, 2);
        const bool gravada = DbTime::storedWallClockFromCursor(r, 0, dataGravada, horaGravada);
        EXPECT_EQ(gravada, lidas == 1);
        if (gravada) {
            EXPECT_EQ(LocalTime::at(dataGravada, horaGravada), *zonada);
        } else {
            // When the stored-form read refuses, its two outputs must keep what they held, so a
            // caller can go on to another read with them.
            EXPECT_EQ(dataGravada, QDate(1999, 1, 1));
            EXPECT_EQ(horaGravada, QTime(1, 2));
        }
        // A failed assertion, like the return below, leaves only this lambda and so only this row.
        // The totals after the loop catch rows that were skipped.
        ASSERT_EQ(lida, zonada.has_value() && zonada->isValid());
        if (!lida) return;
        ++comHora;
        EXPECT_EQ(data, zonada->date());
        EXPECT_EQ(hora, zonada->time());
    });
    EXPECT_EQ(lidas, valores.size());
    EXPECT_EQ(comHora, 6);
}

// The recent-times reader hands out, for every column, the very time fromCursor reads: same
// instant, wall clock, zone, offset, daylight flag and abbreviation, for texts repeated within a
// row and across rows, other stored forms, NULL, numbers and unreadable texts; around São Paulo's
// old daylight-saving changes (a gap at midnight, a repeated hour), in a zone with daylight
// saving today, and in UTC.
TEST(DbTimeTest, RecentTimesReaderGivesWhatEachColumnReadsAlone)
{
    // Returns an empty text when both sides agree. The properties are compared one by one because
    // QDateTime's own equality looks at the instant alone and would miss a different zone, offset
    // or daylight flag.
    auto diferenca = [](const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) -> QString {
        if (a.has_value() != b.has_value()) return QStringLiteral("absent on one side");
        if (!a) return {};
        if (a->isValid() != b->isValid() || a->timeSpec() != b->timeSpec()) return QStringLiteral("validity or kind of time");
        if (!a->isValid()) return {};
        if (a->toMSecsSinceEpoch() != b->toMSecsSinceEpoch() || a->date() != b->date() || a->time() != b->time() ||
            a->timeZone() != b->timeZone() || a->timeZone().id() != b->timeZone().id() || a->offsetFromUtc() != b->offsetFromUtc() ||
            a->isDaylightTime() != b->isDaylightTime() || a->timeZoneAbbreviation() != b->timeZoneAbbreviation() ||
            a->toString(Qt::ISODateWithMs) != b->toString(Qt::ISODateWithMs))
            return a->toString(Qt::ISODateWithMs) + QStringLiteral(" / ") + b->toString(Qt::ISODateWithMs);
        return {};
    };
    struct Janela {
        const char* zona;
        QDate inicio;
        int dias;
    };
    // The 1969 window crosses the epoch, where the milliseconds change sign. The two New York
    // dates are the days on which its clocks change in 2026.
    const Janela janelas[] = {
        {"America/Sao_Paulo", QDate(2018, 11, 3), 3},  // clocks forward at midnight
        {"America/Sao_Paulo", QDate(2019, 2, 16), 2},  // and back: 23:00 twice
        {"America/Sao_Paulo", QDate(1969, 12, 31), 2},
        {"America/Sao_Paulo", QDate(2026, 12, 14), 1},  // no summer time any more
        {"America/New_York", QDate(2026, 3, 8), 1},
        {"America/New_York", QDate(2026, 11, 1), 1},
        {"UTC", QDate(2026, 6, 1), 1},
    };
    for (const Janela& j : janelas) {
        ComFuso fuso(j.zona);
        Database d(QStringLiteral(":memory:"));
        d.executeScript(QStringLiteral("CREATE TABLE t (n INTEGER PRIMARY KEY, a, b, c, e);"));
        // Texts every 13 minutes and a second: each row's first column, repeated in the row or
        // taken from the row before, with the other forms and values a column may hold.
        const QVariantList outros = {QVariant(), QStringLiteral("2026-03-07 09:05:04"), QStringLiteral("2026-03-07T09:05:04.012345"),
                                     QStringLiteral("2026-03-07T12:05:04.012Z"), QStringLiteral("2026-02-30T10:00:00.000"),
                                     QStringLiteral("ontem"), QString(), 20260307};
        QString anterior;
        int linhas = 0;
        {
            // One transaction for all the inserts, so SQLite does not commit row by row.
            Transaction txn(d);
            // The step is 781001 ms, which gives 111 rows for one day, and the odd 1001 ms keeps
            // seconds and milliseconds changing. The int is enough for windows of up to 24 days.
            for (int ms = 0; ms < j.dias * 86400000; ms += 13 * 60000 + 1001, ++linhas) {
                // Built in UTC so that the text runs through every wall-clock time, including the
                // hour the tested zone skips. A local QDateTime would move those times.
                const QDateTime parede(j.inicio.addDays(ms / 86400000), QTime::fromMSecsSinceStartOfDay(ms % 86400000), Qt::UTC);
                const QString texto = parede.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
                const QVariant b = linhas % 3 == 0 ? QVariant() : QVariant(texto);
                // On even rows c repeats the text of the row before, on odd rows its own. Row 1
                // thus repeats within the row and row 2 across rows, while b is NULL on every
                // third row.
                const QVariant c = linhas % 2 == 0 ? QVariant(anterior) : QVariant(texto);
                d.execute(QStringLiteral("INSERT INTO t (a, b, c, e) VALUES (?, ?, ?, ?)"),
                          {texto, b, anterior.isEmpty() ? QVariant() : c, outros[linhas % outros.size()]});
                anterior = texto;
            }
            txn.commit();
        }
        // One reader for the whole query, since what it remembers from earlier columns and rows is
        // what could go wrong.
        DbTime::HorasRecentes horas;
        QStringList diferencas;
        int lidas = 0, validas = 0;
        d.forEachCursor(QStringLiteral("SELECT a, b, c, e FROM t ORDER BY n"), {}, [&](const RowCursor& r) {
            ++lidas;
            for (int c = 0; c < 4; ++c) {
                const std::optional<QDateTime> lida = horas.coluna(r, c);
                const QString dif = diferenca(lida, DbTime::fromCursor(r, c));
                // Keeps the first five differences, enough to see a pattern without filling the
                // failure message.
                if (!dif.isEmpty() && diferencas.size() < 5) diferencas << r.text(c) + QStringLiteral(": ") + dif;
                validas += lida && lida->isValid();
            }
        });
        EXPECT_EQ(lidas, linhas) << j.zona;
        // Column a gives a time on each row, b on two of three and c on all but the first, about
        // 2.67 per row before e counts. The bound stops the test from passing on values that are
        // absent on both sides.
        EXPECT_GT(validas, 2 * linhas) << j.zona;
        EXPECT_TRUE(diferencas.isEmpty()) << j.zona << " " << j.inicio.toString(Qt::ISODate).toStdString() << ": "
                                          << diferencas.join(QStringLiteral("; ")).toStdString();
    }
}

TEST_F(SQFLiteHelperTest, RunOfEqualStatementsSurvivesAFailingRowOnlyWhenToldTo)
{
    Database& d = db();
    d.executeScript(QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY NOT NULL, n INTEGER);"));
    // One text for every row, as the seed loaders give it; the third row repeats a key and the
    // fourth has too few values.
    const QString sql = QStringLiteral("INSERT INTO t (k, n) VALUES (?, ?)");
    Batch batch;
    batch.add(sql, {QStringLiteral("a"), 1});
    batch.add(sql, {QStringLiteral("b"), 2});
    batch.add(sql, {QStringLiteral("a"), 3});
    batch.add(sql, {QStringLiteral("c")});
    batch.add(sql, {QStringLiteral("d"), 5});
    batch.add(QStringLiteral("UPDATE t SET n = n * 10 WHERE k = ?"), {QStringLiteral("d")});

    // Without the flag one bad row undoes the whole batch, including the two good rows before it.
    EXPECT_THROW(batch.commit(d), SqliteException);
    EXPECT_EQ(countOf(d, QStringLiteral("SELECT COUNT(*) FROM t")), 0);

    // The same batch is committed again, so the failed commit must have left its statements in
    // place.
    batch.commit(d, true);
    // The second a is a duplicate key and is dropped, so a keeps 1. SQLite would read a missing
    // value as NULL, which n allows, so the absence of c shows that the number of values is
    // checked. d went in as 5 and the UPDATE after the failures made it 50.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT group_concat(k || n, ',') FROM (SELECT * FROM t ORDER BY k)")).toString(),
              QStringLiteral("a1,b2,d50"));
    // The statement went back to the connection in a usable state.
    EXPECT_EQ(d.execute(sql, {QStringLiteral("e"), 6}), 1);
}

// A file of an earlier build lacks the lookup indexes: it gets them when it is opened, with its
// rows untouched, and the next sale number is then read through its index.
TEST_F(SQFLiteHelperTest, AFileOfAnEarlierBuildGetsTheLookupIndexesOnOpenAndKeepsItsRows)
{
    const QStringList indexes = {QStringLiteral("idx_venda_codigo_dispositivo_codigo_venda"),
                                 QStringLiteral("idx_cliente_endereco_id_cliente"),
                                 QStringLiteral("idx_venda_forma_pagamento_id_dispositivo_data_hora_criado"),
                                 QStringLiteral("idx_prod_complemento_item_id_prod_complemento"),
                                 QStringLiteral("idx_conta_pagar_receber_id_cliente"),
                                 QStringLiteral("idx_recebimento_pagamento_id_conta_pagar_receber")};
    auto present = [](Database& d) {
        QStringList found;
        for (const Row& r : d.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"))) found << r.text(u"name");
        return found;
    };
    // Makes sure creation gives these indexes in the first place, otherwise dropping them below
    // would prove nothing.
    for (const QString& name : indexes) EXPECT_TRUE(present(db()).contains(name)) << name.toStdString() << " in a new file";
    db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, nome) VALUES ('c1', 'Ana')"));
    // Rows that creation put in. The same number after reopening shows that completing the file
    // neither lost them nor added them a second time.
    const int unidades = countOf(db(), QStringLiteral("SELECT COUNT(*) FROM prod_unidade"));
    {
        Database raw(SQFLiteHelper::getPath());
        for (const QString& name : indexes) raw.execute(QStringLiteral("DROP INDEX %1").arg(name));
        // The user version is not touched, so the file differs from a current one by this value
        // and the missing indexes, not by its version number.
        raw.execute(QStringLiteral("UPDATE esquema_banco SET valor = 'anterior'"));
    }
    // The open connection would be handed out again as it is. Closing it makes the next db() go
    // through the opening code, which restores the indexes.
    SQFLiteHelper::closeDb();

    Database& d = db();
    for (const QString& name : indexes) EXPECT_TRUE(present(d).contains(name)) << name.toStdString();
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT nome FROM cliente WHERE id_cliente = 'c1'")).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(countOf(d, QStringLiteral("SELECT COUNT(*) FROM prod_unidade")), unidades);
    QString plano;
    // EXPLAIN QUERY PLAN describes the search without running it, so venda may be empty and the
    // bound 1 is arbitrary. A plan can have several rows, so their detail texts are joined before
    // looking for the index name.
    for (const Row& r : d.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT COALESCE(MAX(codigo_venda), 0) + 1 FROM venda "
                                               "WHERE codigo_dispositivo = ?"),
                                {1}))
        plano += r.text(u"detail");
    EXPECT_TRUE(plano.contains(QStringLiteral("idx_venda_codigo_dispositivo_codigo_venda"))) << plano.toStdString();
}
