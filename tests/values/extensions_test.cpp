/*
 * Tests helpers for files, for waiting with a time limit, and for emptiness checks. The file tests
 * work on real files in a temporary folder, with sizes and times set by the fixture. The waiting
 * tests use no real time: timers are queued on a clock the test moves, so a ten-second limit is
 * reached at once and in a fixed order. Results are then read from the returned future, whether it
 * holds a value or an error.
 */
#include "shared/extensions/file_extension.h"
#include "shared/extensions/future_extension.h"
#include "shared/extensions/object_extension.h"

#include <map>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace std::chrono_literals;

namespace {

// The folder belongs to the fixture object, so each test starts with an empty one and it is
// removed at the end.
class FileExtensionTest : public ::testing::Test {
protected:
    QString write(const QString& relative, qint64 size, const QDateTime& modified = QDateTime::currentDateTime())
    {
        const QString path = dir.filePath(relative);
        // Creates the parent folders first, since opening "sub/x_backup.db" would fail without
        // "sub".
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        f.close();  // closing writes the buffer, which would stamp the time again
        // Setting the time needs an open file. Append mode keeps the content, where opening for
        // writing alone would cut it to zero bytes.
        EXPECT_TRUE(f.open(QIODevice::Append));
        EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }
    static QStringList names(const QList<QFileInfo>& files)
    {
        QStringList out;
        for (const auto& f : files) out << f.fileName();
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(FileExtensionTest, BiggestAndMostRecentPreferTheEarlierOnATie)
{
    const QDateTime t0 = QDateTime::currentDateTime().addDays(-3);
    // Files b and c tie on both size and time, and the earlier in the list must win. Both times
    // come from t0, because taking the current time twice could break the tie.
    const QList<QFileInfo> files{QFileInfo(write("a", 10, t0)), QFileInfo(write("b", 30, t0.addSecs(60))),
                                 QFileInfo(write("c", 30, t0.addSecs(60)))};
    EXPECT_EQ(ListFileExtension::biggest(files)->fileName(), QStringLiteral("b"));
    EXPECT_EQ(ListFileExtension::mostRecent(files)->fileName(), QStringLiteral("b"));
    EXPECT_FALSE(ListFileExtension::mostRecent({}).has_value());
    EXPECT_FALSE(ListFileExtension::biggest({}).has_value());
}

TEST_F(FileExtensionTest, DaysSinceLastModifiedTruncatesAndCopyReplacesTheContent)
{
    const QDateTime agora = QDateTime::currentDateTime();
    const QString velho = write("velho.db", 5, agora.addSecs(-47 * 3600));
    // 47 hours are one full day and 23 hours, which gives 1 and not a rounded 2. The same instant
    // is passed in, so the running time of the test cannot shift the result.
    EXPECT_EQ(FileExtension::daysSinceLastModified(velho, agora), 1);
    EXPECT_THROW(FileExtension::daysSinceLastModified(dir.filePath("nada"), agora), AppException);

    const QString destino = write("destino.db", 100);
    const QString origem = write("origem.db", 200'000);
    FileExtension::copyFromOtherFile(destino, origem);
    // The old 100 bytes are gone: appending would have given 200,100.
    EXPECT_EQ(QFileInfo(destino).size(), 200'000);
    EXPECT_THROW(FileExtension::copyFromOtherFile(destino, dir.filePath("nada")), AppException);
}

TEST(FileNames, NamesAndExtensions)
{
    // The name is cut at its first dot, so "copia.backup.zip" gives "copia". Folders are split off
    // at '/' alone, and a path with backslashes keeps them.
    struct {
        const char* path;
        const char* semExtensao;
    } const names[] = {
        {"C:/dados/quelvo_db.db", "quelvo_db"},
        {"copia.backup.zip", "copia"},
        {"a.b.c", "a"},
        {"C:\\dados\\x.db", "C:\\dados\\x"},
        {"/tmp/sem_ponto", "sem_ponto"},
    };
    for (const auto& n : names)
        EXPECT_EQ(FileExtension::nameWithoutExtension(QString::fromUtf8(n.path)), QString::fromUtf8(n.semExtensao)) << n.path;

    using FileSystemEntityExtension::isOfExtension;
    using FileSystemEntityExtension::nameContains;
    // Case is ignored, but the extension must be given with its dot. Of several extensions the
    // last one is looked at.
    EXPECT_TRUE(isOfExtension("/t/BACKUP.ZIP", ".zip"));
    EXPECT_FALSE(isOfExtension("/t/BACKUP.ZIP", "zip"));
    EXPECT_TRUE(isOfExtension("/t/a.tar.GZ", ".gz"));
    EXPECT_FALSE(isOfExtension("/t/semextensao", ".db"));
    EXPECT_TRUE(nameContains("/pasta_backup/x_BACKUP.db", "backup"));
    EXPECT_FALSE(nameContains("/pasta_backup/dados.db", "backup"));  // only the base name counts
}

TEST_F(FileExtensionTest, BuscarArquivosGroupsByExtensionAndFiltersByName)
{
    write("dados.db", 1);
    write("sub/x_backup.db", 1);
    write("y_backup.zip", 1);
    write("z_backup.txt", 1);
    QDir(dir.path()).mkpath("backup.db");  // a folder, never listed

    // A folder that does not exist gives an empty list and no error.
    EXPECT_TRUE(DirectoryExtension::buscarArquivos(dir.filePath("nao_existe"), {".db"}, "backup").isEmpty());
    // Results follow the order of the extensions asked for, so the zip file comes first. The file
    // in the subfolder shows that the search goes down into folders.
    EXPECT_EQ(names(DirectoryExtension::buscarArquivos(dir.path(), {".zip", ".db"}, "backup")),
              (QStringList{"y_backup.zip", "x_backup.db"}));
    QStringList porNome = names(DirectoryExtension::buscarArquivos(dir.path(), {}, "BACKUP"));
    // Sorted before comparing, since the order in which a folder is read is not fixed.
    porNome.sort();
    EXPECT_EQ(porNome, (QStringList{"x_backup.db", "y_backup.zip", "z_backup.txt"}));
    QStringList porExtensao = names(DirectoryExtension::buscarArquivos(dir.path(), {".db"}));
    porExtensao.sort();
    EXPECT_EQ(porExtensao, (QStringList{"dados.db", "x_backup.db"}));
    EXPECT_EQ(DirectoryExtension::buscarArquivos(dir.path()).size(), 4);
}

// Timers on a virtual clock: advancing fires the due ones in deadline order.
class VirtualTimers {
public:
    // The function handed out refers to this object, so the object has to outlive whatever starts
    // timers with it.
    FutureExtension::StartTimer starter()
    {
        return [this](std::chrono::milliseconds period, std::function<void()> fired) {
            pending_.emplace(now_ + period, std::move(fired));
        };
    }
    void advanceTo(std::chrono::milliseconds t)
    {
        // The first entry is looked up again on each pass, because a fired timer may start another
        // that is also due by t.
        while (!pending_.empty() && pending_.begin()->first <= t) {
            // Taken out of the map before it is called, so the callback is free to add new timers.
            auto node = pending_.extract(pending_.begin());
            // The clock stands at the deadline while the callback runs. A timer renewed at 10 s on
            // the way to 17 s is thus due at 20 s, not 27 s.
            now_ = node.key();
            node.mapped()();
        }
        now_ = t;
    }

private:
    std::chrono::milliseconds now_{0};
    // Several timers may share a deadline; they fire in the order they were added.
    std::multimap<std::chrono::milliseconds, std::function<void()>> pending_;
};

// Reading the result throws the stored error again, and its message is returned. An empty text
// means the future held a value.
QString failureOf(QFuture<int>& f)
{
    try {
        f.result();
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(WithTimeout, ProgressRenewsThePeriodUntilTheAnswer)
{
    VirtualTimers timers;
    QPromise<int> answer;
    answer.start();
    auto state = std::make_shared<TimeoutHelperState>();
    QFuture<int> wait = FutureExtension::withTimeout(answer.future(), 10s, state, timers.starter());

    timers.advanceTo(8s);
    // Marks progress. The timer at 10 s finds the mark, clears it and waits until 20 s; the mark
    // set at 17 s extends that to 30 s, so at 25 s the wait is still open.
    state->renew = true;
    timers.advanceTo(17s);
    EXPECT_FALSE(state->renew);  // consumed at 10 s
    state->renew = true;
    timers.advanceTo(25s);
    EXPECT_FALSE(wait.isFinished());
    answer.addResult(42);
    answer.finish();
    ASSERT_TRUE(wait.isFinished());
    EXPECT_EQ(wait.result(), 42);
    timers.advanceTo(60s);  // the pending timer of the last period ends harmlessly
    EXPECT_EQ(wait.result(), 42);
}

TEST(WithTimeout, FailsAfterAWholePeriodWithoutProgressOrPassesTheErrorOn)
{
    VirtualTimers timers;
    QPromise<int> silent;
    silent.start();
    QFuture<int> wait = FutureExtension::withTimeout(silent.future(), 10s, std::make_shared<TimeoutHelperState>(),
                                                     timers.starter());
    // One millisecond short of the limit, to show that the wait ends at 10 s and not before.
    timers.advanceTo(9999ms);
    EXPECT_FALSE(wait.isFinished());
    timers.advanceTo(10s);
    ASSERT_TRUE(wait.isFinished());
    EXPECT_EQ(failureOf(wait), QStringLiteral("A operação excedeu o tempo limite."));
    silent.addResult(1);  // a late answer changes nothing
    silent.finish();
    EXPECT_EQ(failureOf(wait), QStringLiteral("A operação excedeu o tempo limite."));

    QPromise<int> failing;
    failing.start();
    QFuture<int> wait2 = FutureExtension::withTimeout(failing.future(), 10s, std::make_shared<TimeoutHelperState>(),
                                                      timers.starter());
    // The error of the awaited operation arrives with its own message and without waiting for the
    // limit.
    failing.setException(std::make_exception_ptr(std::runtime_error("terminal recusou")));
    failing.finish();
    ASSERT_TRUE(wait2.isFinished());
    EXPECT_EQ(failureOf(wait2), QStringLiteral("terminal recusou"));

    QPromise<void> done;
    done.start();
    QFuture<void> wait3 = FutureExtension::withTimeout(done.future(), 10s, std::make_shared<TimeoutHelperState>(),
                                                       timers.starter());
    done.finish();
    EXPECT_TRUE(wait3.isFinished());
    // A future without a value has no result to read; waiting on it would throw if it held an
    // error.
    EXPECT_NO_THROW(wait3.waitForFinished());
}

TEST(ObjectExtension, IsNullOrEmpty)
{
    using ObjectExtension::isNullOrEmpty;
    EXPECT_TRUE(isNullOrEmpty(std::optional<int>{}));
    // A number is never empty, not even 0. An optional is looked into: one that holds an empty
    // text counts as empty, one that holds 0 does not.
    EXPECT_FALSE(isNullOrEmpty(0));
    EXPECT_FALSE(isNullOrEmpty(std::optional<int>{0}));
    EXPECT_TRUE(isNullOrEmpty(QString()));
    EXPECT_TRUE(isNullOrEmpty(QStringLiteral("")));
    EXPECT_FALSE(isNullOrEmpty(QStringLiteral(" ")));
    EXPECT_TRUE(isNullOrEmpty(std::optional<QString>{QString()}));
    EXPECT_TRUE(isNullOrEmpty(QList<int>{}));
    EXPECT_FALSE(isNullOrEmpty(std::vector<int>{1}));
    // A list is judged by its length, so one null text inside makes it not empty.
    EXPECT_TRUE(ObjectExtension::isNotNullOrEmpty(QStringList{QString()}));
}

}  // namespace
