/*
 * Tests the outer shell of the desktop program: the lock that admits one instance per runtime
 * folder and name, the wake-up sent to the instance already running, and runHost(), which gives a
 * window to the start hook, runs the event loop and returns the exit code. HostHooks replaces the
 * real start and the quit question, so those tests run inside this process, while one test
 * launches the built executable. Waiting goes through waitFor(), which keeps this thread's events
 * moving.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "host_main.h"
#include "host_window.h"
#include "shell/app_entry.h"
#include "shared/sqflite/sqflite_helper.h"
#include "single_instance.h"
#include "work_dir_test.h"

namespace {

using test_support::WorkDirTest;

class HostTest : public WorkDirTest {
protected:
    // Returns the same folder on each call within a test, so that two SingleInstance objects
    // compete for one lock.
    QString runtimeDir()
    {
        const QString dir = pathOf(QStringLiteral("run"));
        QDir().mkpath(dir);
        // mkpath() follows the umask, so the owner-only mode that the XDG rules ask of a runtime
        // folder is set explicitly.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return dir;
    }
};

// Polls done() while processing events, since a plain sleep would also stop the signals being
// waited for. The condition is evaluated once more at the end, so done() must be harmless to
// repeat, and a change in the last round still counts.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST_F(HostTest, SecondInstanceIsRefusedAndWakesTheFirst)
{
    SingleInstance first(runtimeDir());
    ASSERT_TRUE(first.acquire());
    // The spy is connected before the second instance exists, so the wake-up cannot be missed.
    QSignalSpy woken(&first, &SingleInstance::activateRequested);

    SingleInstance second(runtimeDir());
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.activateRunning());
    EXPECT_TRUE(waitFor([&] { return woken.count() == 1; }));

    // Another product name is another lock: nobody else's lock can stop this program.
    SingleInstance other(runtimeDir(), QStringLiteral("mutex"));
    EXPECT_TRUE(other.acquire());
    EXPECT_TRUE(SingleInstance::defaultName().contains(QLatin1String("quelvo")));
}

TEST_F(HostTest, LockOfAProcessThatDiedIsTakenOver)
{
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    // processId() goes back to 0 once the process has finished, so the number is saved while
    // QProcess still holds it.
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());

    SingleInstance instance(runtimeDir());
    QFile lock(instance.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // This follows the layout of a QLockFile: process id, application name, host name. The host
    // has to be this machine, because a process id from elsewhere cannot be checked for life here.
    lock.write(QByteArray::number(pid) + "\nTarmelo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    EXPECT_TRUE(instance.acquire());
}

TEST_F(HostTest, RealSecondProgramExitsWithOneAndActivatesTheFirst)
{
    const QString dir = runtimeDir();
    SingleInstance first(dir);
    ASSERT_TRUE(first.acquire());
    QSignalSpy woken(&first, &SingleInstance::activateRequested);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leads the child to the folder whose lock this process holds; with another folder it would
    // find no rival.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(workDir());
    second.start(QStringLiteral(TARMELO_EXE), {});
    ASSERT_TRUE(second.waitForStarted());
    // waitForFinished() would block this thread, but the first instance lives here and needs its
    // events processed while the second one is calling it.
    ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(waitFor([&] { return woken.count() >= 1; }));
    // It never got as far as the database.
    EXPECT_FALSE(QFile::exists(QDir(workDir()).filePath(QStringLiteral("databases"))) &&
                 !QDir(QDir(workDir()).filePath(QStringLiteral("databases"))).isEmpty());
}

TEST_F(HostTest, CloseAsksAndOnlyYesEndsTheProgramWithTheDatabaseClosed)
{
    struct Case {
        bool answer;
        int expectedRc;
        bool windowStillVisible;
        bool databaseOpen;
    };
    // With Yes the loop ends by itself with 0. With No the program must go on running, so the test
    // stops the loop with 7, a code that tells its own exit from a normal one.
    for (const Case& c : {Case{true, 0, false, false}, Case{false, 7, true, true}}) {
        SCOPED_TRACE(c.answer ? "Sim" : "Não");
        // Becomes null when the window is destroyed, so the later visibility check cannot touch a
        // dead object.
        QPointer<QMainWindow> shown;
        bool visibleAfterAnswer = false;
        bool openAfterAnswer = false;
        int asked = 0;
        HostHooks hooks;
        hooks.runtimeDir = runtimeDir();
        hooks.start = [&](QMainWindow& window, const QStringList&) {
            // Opens the connection, so that there is one to be found closed after runHost().
            SQFLiteHelper::getDb();
            window.setCentralWidget(new QLabel(QStringLiteral("vista")));
            shown = &window;
            // Queued so that the close happens once the event loop is running, after this hook has
            // returned.
            QTimer::singleShot(0, &window, [&window] { window.close(); });
            return 0;
        };
        hooks.askQuit = [&](QWidget*) {
            ++asked;
            // The check is queued because the answer takes effect only after this hook returns; by
            // then the window has had its chance to close or stay.
            if (!c.answer)
                QTimer::singleShot(0, [&] {
                    visibleAfterAnswer = shown && shown->isVisible();
                    openAfterAnswer = SQFLiteHelper::isOpen();
                    QCoreApplication::exit(7);
                });
            return c.answer;
        };
        const int rc = runHost(*qApp, {}, hooks);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(rc, c.expectedRc);
        EXPECT_EQ(visibleAfterAnswer, c.windowStillVisible);
        if (!c.answer) EXPECT_EQ(openAfterAnswer, c.databaseOpen);
        // Whatever the answer, the connection is closed once the loop has ended.
        EXPECT_FALSE(SQFLiteHelper::isOpen());
    }
}

TEST_F(HostTest, AStartThatFailsEndsWithOneAndShowsNoWindow)
{
    // Mode 0 returns a non-zero code and mode 1 throws. Both must come out as 1, so the hook's own
    // 3 is not passed on.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        bool shownEver = false;
        HostHooks hooks;
        hooks.runtimeDir = runtimeDir();
        hooks.askQuit = [](QWidget*) { return true; };
        hooks.start = [&](QMainWindow& window, const QStringList&) -> int {
            struct ShowSpy : QObject {
                bool* flag;
                explicit ShowSpy(bool* f) : flag(f) {}
                bool eventFilter(QObject*, QEvent* e) override
                {
                    if (e->type() == QEvent::Show) *flag = true;
                    // false lets the event go on to the window, so watching does not change what
                    // happens.
                    return false;
                }
            };
            window.installEventFilter(new ShowSpy(&shownEver));
            if (mode == 0) return 3;
            throw std::runtime_error("sem vista");
        };
        EXPECT_EQ(runHost(*qApp, {}, hooks), 1);
        EXPECT_FALSE(shownEver);
    }
}

TEST_F(HostTest, ArgumentsReachTheEntryExactlyAndInOrder)
{
    // argv needs writable char pointers, which the byte arrays supply and keep alive.
    QByteArray program = "Tarmelo", a = "ação", b = "dois nomes", empty = "";
    char* argv[] = {program.data(), a.data(), b.data(), empty.data()};
    const QStringList args = argumentsAfterProgram(4, argv);
    // Qt treats a null QString as equal to an empty one, so this demands that the empty fourth
    // entry survives as an argument of its own.
    EXPECT_EQ(args, (QStringList{QStringLiteral("ação"), QStringLiteral("dois nomes"), QString()}));

    QStringList received;
    HostHooks hooks;
    hooks.runtimeDir = runtimeDir();
    hooks.start = [&](QMainWindow&, const QStringList& given) {
        received = given;
        // A non-zero result ends runHost() without entering the loop, where nobody would close the
        // window.
        return 1;
    };
    runHost(*qApp, args, hooks);
    EXPECT_EQ(received, args);
}

TEST_F(HostTest, WindowTitleSizeAndQuestionTexts)
{
    HostWindow window([](QWidget*) { return false; });
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarmelo ") + app_entry::applicationVersion());
    EXPECT_FALSE(app_entry::applicationVersion().isEmpty());
    EXPECT_EQ(window.size(), QSize(1280, 720));
    EXPECT_EQ(window.minimumSize(), QSize(400, 480));
    EXPECT_EQ(window.geometry().topLeft(), QPoint(10, 10));

    const auto box = HostWindow::makeQuitQuestion(&window);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Sair"));
    EXPECT_EQ(box->text(), QStringLiteral("Tem certeza que deseja sair do sistema?"));
    QStringList texts;
    for (QAbstractButton* b : box->buttons()) texts << b->text();
    // The order of the buttons depends on the platform's dialog layout, so the texts are sorted
    // before comparing.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Não"), QStringLiteral("Sim")}));
    if (qEnvironmentVariableIsSet("QUELVO_SCREENSHOTS")) {
        box->show();
        box->grab().save(QStringLiteral("/tmp/host_quit_question.png"));
    }
}

}  // namespace
