/*
 * Runs work on a background pool and checks what the awaiting thread gets back: a value, an
 * exception of its own type, or plain completion. Each pool test starts the task with startTask,
 * waits for its done flag with waitUntil, and reads value or error after that. The work lambdas
 * capture test locals by reference, so those locals have to live until the work has finished. What
 * the worker reports travels through atomics, or is read after done is seen. The last two tests
 * apply the same pattern to a connectivity check and to a controller that reads device data on a
 * worker.
 */
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "app_controller.h"
#include "component_test.h"
#include "db_test.h"
#include "shared/classes/background.h"
#include "shared/classes/connectivity_check.h"

namespace {

class Recusa : public std::runtime_error {
public:
    Recusa() : std::runtime_error("recusado pelo servidor") {}
};

// Counts its copies: a worker's list must reach the awaiting thread without one.
struct Contada {
    // Shared by all instances and atomic, because a copy could happen on the worker or on the
    // awaiting thread. A test must reset it before counting.
    static inline std::atomic<int> copias{0};
    std::vector<int> dados;
    Contada() = default;
    Contada(const Contada& o) : dados(o.dados) { ++copias; }
    // Moving leaves the counter alone and hands over the vector's heap buffer, so dados.data()
    // keeps its address across a move.
    Contada(Contada&&) noexcept = default;
    Contada& operator=(const Contada& o)
    {
        dados = o.dados;
        ++copias;
        return *this;
    }
    Contada& operator=(Contada&&) noexcept = default;
};

}  // namespace

TEST(BackgroundTest, WorkRunsOnItsOwnPoolAndItsResultOrItsOwnErrorComesBackToTheAwaitingThread)
{
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<bool> ownPool{false};
    QSemaphore release;
    auto work = [&] {
        ranOn = QThread::currentThread();
        ownPool = Background::pool().contains(QThread::currentThread()) &&
                  !QThreadPool::globalInstance()->contains(QThread::currentThread());
        release.acquire();  // held until the UI thread has handled a timer
        return 42;
    };
    // This timer fires only if the current thread keeps handling events during waitUntil. Were the
    // await to block the thread, no permit would be released and the worker would stay in
    // acquire().
    QTimer::singleShot(20, [&] { release.release(); });
    auto value = startTask(Background::run(work));
    ASSERT_TRUE(waitUntil([&] { return value->done; }));
    ASSERT_TRUE(value->value.has_value());
    EXPECT_EQ(*value->value, 42);
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_TRUE(ownPool.load());
    EXPECT_GE(Background::pool().maxThreadCount(), 4);

    auto failing = [] {
        // The unreachable return after the throw gives the lambda an int result, so this goes
        // through the value-returning form of run; the work further down returns void.
        throw Recusa();
        return 0;
    };
    auto failed = startTask(Background::run(failing));
    ASSERT_TRUE(waitUntil([&] { return failed->done; }));
    // Rethrowing the stored pointer checks the concrete type: an error reduced to
    // std::runtime_error on the way would fail here.
    EXPECT_THROW(std::rethrow_exception(failed->error), Recusa);

    auto nothing = [] {};
    auto done = startTask(Background::run(nothing));
    ASSERT_TRUE(waitUntil([&] { return done->done; }));
    EXPECT_FALSE(done->error);
}

TEST(BackgroundTest, TheResultIsMovedToTheAwaitingThreadNeverCopied)
{
    Contada::copias = 0;
    const int* buffer = nullptr;
    auto lista = [&buffer] {
        Contada c;
        c.dados.assign(5000, 7);
        // The address is taken before the return. Returning c either builds it in place or moves
        // it, and both keep this heap block, so the awaiting side can compare against it.
        buffer = c.dados.data();
        return c;
    };
    auto value = startTask(Background::run(lista));
    ASSERT_TRUE(waitUntil([&] { return value->done; }));
    ASSERT_TRUE(value->value.has_value());
    EXPECT_EQ(value->value->dados.size(), 5000u);
    // The very rows the worker built: neither copied nor freed on the way.
    EXPECT_EQ(value->value->dados.data(), buffer);
    EXPECT_EQ(Contada::copias.load(), 0);

    // A value that cannot be copied at all comes back too.
    auto unico = [] { return std::make_unique<int>(5); };
    auto moved = startTask(Background::run(unico));
    ASSERT_TRUE(waitUntil([&] { return moved->done; }));
    ASSERT_TRUE(moved->value.has_value());
    // The first dereference opens the optional, the second the unique_ptr.
    EXPECT_EQ(**moved->value, 5);
}

namespace {
// Tells on which thread it was destroyed.
struct Marca {
    // Shared with the test, so the slot that receives the thread outlives the Marca that writes to
    // it.
    std::shared_ptr<std::atomic<QThread*>> fimEm;
    explicit Marca(std::shared_ptr<std::atomic<QThread*>> f) : fimEm(std::move(f)) {}
    Marca(Marca&&) noexcept = default;
    ~Marca()
    {
        // A moved-from Marca has a null fimEm and writes nothing, so the empty shells left on the
        // calling thread do not count. Only the instance that still holds the pointer records its
        // thread.
        if (fimEm) *fimEm = QThread::currentThread();
    }
};
}  // namespace

TEST(BackgroundTest, TheWorkAndWhatItHoldsAreDestroyedOnThePoolNeverOnTheAwaitingThread)
{
    // A work that can only be moved (it holds a unique pointer) runs too, and its captures, a long
    // list the screen no longer needs, are freed on the worker.
    auto fimEm = std::make_shared<std::atomic<QThread*>>(nullptr);
    auto work = [marca = Marca(fimEm), numero = std::make_unique<int>(7)] { return *numero * 6; };
    auto value = startTask(Background::run(std::move(work)));
    ASSERT_TRUE(waitUntil([&] { return value->done; }));
    ASSERT_TRUE(value->value.has_value());
    EXPECT_EQ(*value->value, 42);
    // The result may arrive before the worker has destroyed the work, so done is not enough and
    // the destructor's mark needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return fimEm->load() != nullptr; }));
    EXPECT_NE(fimEm->load(), QThread::currentThread());
    EXPECT_TRUE(Background::pool().contains(fimEm->load()));

    // The same when the work throws: the error comes back, its captures end on the pool.
    auto fimErro = std::make_shared<std::atomic<QThread*>>(nullptr);
    auto failing = [marca = Marca(fimErro)] {
        throw Recusa();
        return 0;
    };
    // The move is required: Marca declares a move constructor, which removes its copy constructor,
    // and the lambda that captures it is move-only too.
    auto failed = startTask(Background::run(std::move(failing)));
    ASSERT_TRUE(waitUntil([&] { return failed->done; }));
    EXPECT_THROW(std::rethrow_exception(failed->error), Recusa);
    ASSERT_TRUE(waitUntil([&] { return fimErro->load() != nullptr; }));
    EXPECT_TRUE(Background::pool().contains(fimErro->load()));
}

TEST(BackgroundTest, TheConnectivityCheckCanBeAwaitedWhileTheUiThreadGoesOn)
{
    std::atomic<bool> ticked{false};
    QTimer::singleShot(10, [&] { ticked = true; });
    ConnectivityUtils::Resolver slow = [&](const QString&) {
        // Bounded at 200 rounds of 5 ms, about one second. If the UI thread were blocked the tick
        // would not come, and the test would fail instead of hanging.
        for (int i = 0; i < 200 && !ticked; ++i) QThread::msleep(5);
        // The explicit length of 4 keeps the zero bytes; built from the bare literal, the array
        // would end at the first one.
        return QList<QByteArray>{ticked ? QByteArray("\x7f\x00\x00\x01", 4) : QByteArray()};
    };
    auto online = startTask(ConnectivityCheck::isOnline({{QStringLiteral("exemplo.com.br"), 2000}}, slow));
    ASSERT_TRUE(waitUntil([&] { return online->done; }));
    ASSERT_TRUE(online->value.has_value());
    EXPECT_TRUE(*online->value);
}

namespace {
class DeviceInfoReadTest : public DbTest {};
}  // namespace

TEST_F(DeviceInfoReadTest, TheGlobalStateReadsTheDeviceOnAWorkerAndRequestsWaitForIt)
{
    auto config = std::make_shared<AppConfigService>(std::make_shared<AppConfigRepositoryLocal>(),
                                                     std::make_shared<AppConfigDefaultUfRepositoryLocal>());
    QSemaphore machineAnswers;
    std::atomic<QThread*> readOn{nullptr};
    // The reader blocks on the semaphore until the test releases it, so the checks right after
    // construction are certain to run before any device data exists.
    auto controller = std::make_unique<AppController>(config, [&] {
        readOn = QThread::currentThread();
        machineAnswers.acquire();  // a slow system query
        return QVariantMap{{QStringLiteral("serial"), QStringLiteral("serial-instalacao")}};
    });
    // Constructed without waiting for the machine.
    EXPECT_FALSE(controller->deviceInfoGate().isOpen());
    EXPECT_TRUE(controller->deviceInfoNow().isEmpty());

    // A request on a worker waits for the reading instead of going without the headers.
    std::atomic<bool> requestHadSerial{false};
    std::unique_ptr<QThread> request(QThread::create([&] {
        requestHadSerial = controller->deviceInfoAguardando(std::chrono::seconds(5)).contains(QStringLiteral("serial"));
    }));
    request->start();
    // Released only after the request thread was started, so that thread may already be waiting.
    // If it gets going late, it finds the data there and the result is the same.
    machineAnswers.release();
    // The gate is awaited first because waitUntil keeps this thread handling events, while
    // request->wait() blocks it.
    ASSERT_TRUE(waitUntil([&] { return controller->deviceInfoGate().isOpen(); }));
    request->wait();
    EXPECT_TRUE(requestHadSerial.load());
    EXPECT_NE(readOn.load(), QThread::currentThread());
    auto info = startTask(controller->deviceInfo());
    ASSERT_TRUE(waitUntil([&] { return info->done; }));
    EXPECT_EQ(info->value->value(QStringLiteral("serial")).toString(), QStringLiteral("serial-instalacao"));
}
