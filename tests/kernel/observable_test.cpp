/*
 * Drives the reactive values: reading one inside a Computed or a Reaction makes it a dependency,
 * and writing it re-evaluates those readers, at once or when the surrounding action ends. A table
 * of cases throws at one or more stages of that cycle and checks that no current reader or batch
 * depth is left behind, and whether the error reached the caller or the log. Tests that look into
 * the log run in the work folder of their fixture, since the log file is found by path and today's
 * date. The others cover gates, reads from worker threads, detached coroutines and values chosen
 * by screen width.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>

#include <stdexcept>

#include "shared/classes/layout_manager.h"
#include "shared/services/logger.h"
#include "shared/stores/observable.h"
#include "work_dir_test.h"

TEST(ObservableTest, AComputedValueRecomputesOncePerBatchedAction)
{
    Observable<int> a{1}, b{2};
    int evaluations = 0;
    Computed<int> sum([&] {
        ++evaluations;
        return a.value() + b.value();
    });
    std::vector<int> seen;
    Reaction<int> reaction([&] { return sum.value(); }, [&](const int& v) { seen.push_back(v); });
    // Creating the reaction already evaluated the sum once to learn what it depends on, so the
    // count restarts here to measure the action alone.
    evaluations = 0;
    action([&] {
        a = 10;
        b = 20;
    });
    EXPECT_EQ(sum.value(), 30);
    // The read just above used the cached value, so the one evaluation is the batch's own. Without
    // batching, a = 10 would have produced 12 before b = 20 produced 30, and seen would hold both.
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(seen, std::vector<int>{30});
}

TEST(ObservableTest, AReactionFiresOnlyOnChange)
{
    Observable<QString> name{QStringLiteral("a")};
    int calls = 0;
    Reaction<QString> reaction([&] { return name.value(); }, [&](const QString&) { ++calls; });
    name = QStringLiteral("a");
    EXPECT_EQ(calls, 0);
    name = QStringLiteral("b");
    EXPECT_EQ(calls, 1);
}

TEST(ObservableTest, ListNotifiesOnInPlaceChange)
{
    ObservableList<int> list;
    Computed<int> total([&] {
        int t = 0;
        for (int v : list.items()) t += v;
        return t;
    });
    list.add(2);
    list.add(3);
    EXPECT_EQ(total.value(), 5);
    // modify wraps the change so that readers are told about it. The total of 5 was cached by the
    // read above, so 10 + 3 = 13 proves that it was invalidated.
    list.modify([](std::vector<int>& v) { v[0] = 10; });
    EXPECT_EQ(total.value(), 13);
}

TEST(ObservableTest, GateOpensOnceOrFailsEveryWaiter)
{
    Gate ok;
    bool done = false;
    ok.wait().then([&] { done = true; });
    EXPECT_FALSE(done);
    ok.open();
    // Lets continuations that are delivered through the event loop run before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);

    Gate bad;
    int failures = 0;
    // Two separate waiters, each with its own error callback, so failures must reach 2 and not 1.
    for (int i = 0; i < 2; ++i) bad.wait().then([] {}, [&](const std::exception&) { ++failures; });
    bad.fail(std::make_exception_ptr(std::runtime_error("sem dispositivo")));
    bad.open();  // a settled gate stays as it is
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 2);
    EXPECT_TRUE(bad.isFailed());
}

namespace {

QByteArray errorLogOfToday()
{
    QFile log(Logger::logsPath() + QStringLiteral("%1-log.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    // A missing file reads as empty, which is what the cases that expect nothing in the log rely
    // on.
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// One reaction over `x` (directly or through a computed value), then x = 2 (plainly or in an
// action) and x = 3. Each stage may throw.
struct FailureCase {
    const char* name;
    int expressionThrowsAt = 0;  // value of x at which the watched expression throws; 1 = at creation
    // Value of v at which the effect throws. The default 0 means never for both fields, since x
    // takes only the values 1, 2 and 3.
    int effectThrowsAt = 0;
    bool viaComputed = false;
    bool inAction = false;
    bool actionThrows = false;
    // Expected.
    bool creationThrows = false;
    // True only when the action's own body throws; a failing expression or effect goes to the log
    // and leaves the writer undisturbed.
    bool writeThrows = false;
    // Values the effect received, in order, including one on which it then threw.
    std::vector<int> effects = {};
    bool logged = false;
};

// Found by GoogleTest through the argument's namespace, so a failing case prints its name instead
// of its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ReactionFailureTest : public test_support::WorkDirTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    void SetUp() override
    {
        // The base must prepare the work folder first, because the logs path is loaded right after
        // it.
        WorkDirTest::SetUp();
        Logger::loadLogsPath();  // this test's folder
    }
};

}  // namespace

TEST_P(ReactionFailureTest, AFailureNeverLeavesTheTrackingStateBehindAndReachesOnlyTheLogOrItsCaller)
{
    const FailureCase& c = GetParam();
    // Carries the case name, so searching the log finds this case's failure and no other.
    const std::string message = std::string("falha do caso ") + c.name;
    Observable<int> x{1};
    Computed<int> twin([&] {
        if (c.viaComputed && x.value() == c.expressionThrowsAt) throw std::runtime_error(message);
        return x.value();
    });
    auto expression = [&] {
        // Through twin the throw starts in a nested evaluation, so two readers have to be unwound
        // instead of one.
        if (c.viaComputed) return twin.value();
        if (x.value() == c.expressionThrowsAt) throw std::runtime_error(message);
        return x.value();
    };
    std::vector<int> effects = {};
    auto effect = [&](const int& v) {
        // Recorded before the throw, which is why the "efeito" case expects {2, 3} and not {3}.
        effects.push_back(v);
        if (v == c.effectThrowsAt) throw std::runtime_error(message);
    };

    // Stays null if construction throws. The rest of the test then runs with no reaction, so
    // "expressao_ao_criar" expects no effects and no log entry.
    std::unique_ptr<Reaction<int>> reaction;
    bool creationThrew = false;
    try {
        reaction = std::make_unique<Reaction<int>>(expression, effect);
    } catch (const std::runtime_error&) {
        creationThrew = true;
    }
    EXPECT_EQ(creationThrew, c.creationThrows);
    // A reader left in place would turn later plain reads into dependencies of a dead or unrelated
    // object.
    EXPECT_EQ(observable_detail::currentReader(), nullptr);

    bool writeThrew = false;
    try {
        if (c.inAction) {
            action([&] {
                // The write comes before the throw and is not undone: the batch still closes and
                // the effect sees 2 even when the action fails.
                x = 2;
                if (c.actionThrows) throw std::runtime_error(message);
            });
        } else {
            x = 2;
        }
    } catch (const std::runtime_error&) {
        writeThrew = true;
    }
    EXPECT_EQ(writeThrew, c.writeThrows);
    // The second write shows that the reaction outlived the first failure. With expressionThrowsAt
    // = 2, x = 2 logs an error and gives no effect, then x = 3 delivers 3.
    EXPECT_NO_THROW(x = 3);

    EXPECT_EQ(effects, c.effects);
    EXPECT_EQ(observable_detail::currentReader(), nullptr);
    EXPECT_EQ(observable_detail::batchDepth(), 0);
    EXPECT_EQ(errorLogOfToday().contains(QByteArray::fromStdString(message)), c.logged);

    // The reactions of the process still run.
    Observable<int> other{0};
    std::vector<int> seen;
    Reaction<int> probe([&] { return other.value(); }, [&](const int& v) { seen.push_back(v); });
    other = 5;
    EXPECT_EQ(seen, std::vector<int>{5});
}

// The names also become test names, so they may hold only letters, digits and underscores. In
// "acao_e_efeito" two errors meet: the action's goes to the caller and the effect's to the log,
// hence both writeThrows and logged.
INSTANTIATE_TEST_SUITE_P(
    Casos, ReactionFailureTest,
    ::testing::Values(
        FailureCase{.name = "sem_falha", .effects = {2, 3}},
        FailureCase{.name = "sem_falha_em_acao", .inAction = true, .effects = {2, 3}},
        FailureCase{.name = "expressao_ao_criar", .expressionThrowsAt = 1, .creationThrows = true},
        FailureCase{.name = "expressao_ao_reavaliar", .expressionThrowsAt = 2, .effects = {3}, .logged = true},
        FailureCase{.name = "computado_ao_reavaliar", .expressionThrowsAt = 2, .viaComputed = true, .effects = {3}, .logged = true},
        FailureCase{.name = "computado_em_acao", .expressionThrowsAt = 2, .viaComputed = true, .inAction = true, .effects = {3},
                    .logged = true},
        FailureCase{.name = "efeito", .effectThrowsAt = 2, .effects = {2, 3}, .logged = true},
        FailureCase{.name = "efeito_em_acao", .effectThrowsAt = 2, .inAction = true, .effects = {2, 3}, .logged = true},
        FailureCase{.name = "acao", .inAction = true, .actionThrows = true, .writeThrows = true, .effects = {2, 3}},
        FailureCase{.name = "acao_e_efeito", .effectThrowsAt = 2, .inAction = true, .actionThrows = true, .writeThrows = true,
                    .effects = {2, 3}, .logged = true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(ObservableThreadTest, AWorkerPeeksButMayNotTrackAndItsReadsNeverReachTheUiThreadsReaders)
{
    Observable<int> x{1};
    // A reader busy on a worker does not collect what the UI thread reads meanwhile.
    QSemaphore inside, proceed;
    int evaluations = 0;
    Computed<int> constant([&] {
        ++evaluations;
        // Tells the UI thread that this evaluation has begun, then holds it open until proceed is
        // released.
        inside.release();
        proceed.acquire();
        return 7;
    });
    std::unique_ptr<QThread> worker(QThread::create([&] { (void)constant.peek(); }));
    worker->start();
    inside.acquire();
    EXPECT_EQ(x.value(), 1);  // plain read on the UI thread while the worker's reader is active
    proceed.release(2);  // enough for a second evaluation, so a fault shows as a count, not a hang
    worker->wait();
    // Had the UI thread's read of x been credited to constant, this write would invalidate it and
    // the next peek would bring evaluations to 2.
    x = 2;
    EXPECT_EQ(constant.peek(), 7);
    EXPECT_EQ(evaluations, 1);

    // On a worker: peek and untracked reads work; a tracked read is refused.
    bool peeked = false, plain = false, refused = false;
    std::unique_ptr<QThread> reader(QThread::create([&] {
        peeked = x.peek() == 2;
        plain = x.value() == 2;
        // peek on this Computed starts its evaluation, and the read of x inside it then has a
        // reader to register with. That is the tracked read a worker is refused, unlike the plain
        // one above.
        Computed<int> tracked([&] { return x.value(); });
        try {
            (void)tracked.peek();
        } catch (const std::logic_error&) {
            refused = true;
        }
    }));
    reader->start();
    // Joining the thread first makes the plain bools it wrote readable here without atomics.
    reader->wait();
    EXPECT_TRUE(peeked);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(refused);
    EXPECT_EQ(observable_detail::currentReader(), nullptr);
}

TEST(ObservableTest, PeekReadsWithoutBecomingADependency)
{
    Observable<int> a{1}, b{10};
    int runs = 0;
    Reaction<int> reaction([&] { return a.value() + b.peek(); }, [&](const int&) { ++runs; });
    // The expression would now give 1 + 20 = 21, but b was only peeked at, so nothing re-runs
    // until a changes.
    b = 20;
    EXPECT_EQ(runs, 0);
    a = 2;
    EXPECT_EQ(runs, 1);
}

class DetachTest : public test_support::WorkDirTest {};

TEST_F(DetachTest, AFailureOfUnawaitedWorkLandsInTheErrorLog)
{
    auto failing = []() -> QCoro::Task<void> {
        throw std::runtime_error("falha em segundo plano");
        // Never reached, yet it makes the lambda a coroutine. Without it the exception would leave
        // the call itself, before detach received a task.
        co_return;
    };
    detach(failing());
    QFile log(QDir::current().filePath(QStringLiteral("logs/%1-log.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    // No events are processed in between, so the failure must already be written when detach
    // returns.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Erro: falha em segundo plano"));
}

TEST(LayoutManagerTest, LargeFrom992)
{
    EXPECT_FALSE(LayoutManager::telaGrande(991.9));
    EXPECT_TRUE(LayoutManager::telaGrande(992));
    ResponsiveProperty<int> p;
    p.xs = 1;
    p.md = 3;
    EXPECT_EQ(p.forWidth(700), 1);  // small falls back to extra small
    // Only xs and md are set, so 1200 gets the 3 of md.
    EXPECT_EQ(p.forWidth(1200), 3);
    ResponsiveProperty<int> none;
    EXPECT_FALSE(none.forWidth(300).has_value());
}
