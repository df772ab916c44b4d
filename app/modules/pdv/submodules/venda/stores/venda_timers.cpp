/*
 * Gives the sale model its timers and its current time through two replaceable function objects.
 * start hands each request to the current factory, which by default wraps one QTimer per call,
 * while startCompartilhado subscribes the callback to a tick kept for its interval. The ticks live
 * in a process-wide map without locking, and a tick fires in the event loop of the thread that
 * first asked for its interval.
 */
#include "modules/pdv/submodules/venda/stores/venda_timers.h"

#include <map>
#include <vector>

#include <QTimer>

namespace {

class QtVendaTimer final : public IVendaTimer {
public:
    QtVendaTimer(int intervalMs, bool periodic, std::function<void()> onTimeout)
    {
        timer_.setSingleShot(!periodic);
        timer_.setInterval(intervalMs);
        // The connection owns the callback and ends with timer_, so destroying this object is
        // enough to stop further calls.
        QObject::connect(&timer_, &QTimer::timeout, [fn = std::move(onTimeout)] { fn(); });
        timer_.start();
    }
    void cancel() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

// A named type, so that startCompartilhado can tell the default factory from a test's.
struct FabricaPadrao {
    std::unique_ptr<IVendaTimer> operator()(int ms, bool periodic, std::function<void()> fn) const
    {
        return std::make_unique<QtVendaTimer>(ms, periodic, std::move(fn));
    }
};

VendaTimers::Factory defaultFactory() { return FabricaPadrao{}; }

// One event-loop timer per interval and the callbacks it wakes. It only stops when empty and
// is never destroyed: a callback may cancel any handle, its own included, while a tick runs.
class TickCompartilhado {
public:
    explicit TickCompartilhado(int intervalMs)
    {
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    quint64 assinar(std::function<void()> fn)
    {
        // Ids only grow and are not reused, so a late cancel cannot hit a newer subscriber, and
        // the map's key order is the order of subscription.
        const quint64 id = ++proximo_;
        assinantes_.emplace(id, std::move(fn));
        // A later subscriber joins the running tick without restarting it: at 1000 ms, one that
        // joins 700 ms in is first called after about 300 ms.
        if (!timer_.isActive()) timer_.start();
        return id;
    }
    void cancelar(quint64 id)
    {
        assinantes_.erase(id);
        if (assinantes_.empty()) timer_.stop();
    }

private:
    void tick()
    {
        // Callbacks may add or erase subscribers, which would break a loop over the map itself, so
        // the ids are copied first. With ids 1, 2 and 3, if 1 cancels 2, the lookup misses 2 and 3
        // still runs; a subscriber added meanwhile waits for the next tick.
        std::vector<quint64> ids;
        ids.reserve(assinantes_.size());
        for (const auto& [id, fn] : assinantes_) ids.push_back(id);
        for (quint64 id : ids) {
            auto it = assinantes_.find(id);
            if (it == assinantes_.end()) continue;
            const std::function<void()> fn = it->second;  // the callback may cancel itself
            fn();
        }
    }

    QTimer timer_;
    std::map<quint64, std::function<void()>> assinantes_;
    quint64 proximo_ = 0;
};

TickCompartilhado& tickDe(int intervalMs)
{
    static auto* ticks = new std::map<int, TickCompartilhado*>;
    // A new interval gets a null slot, and the reference lets the next line fill it in place.
    TickCompartilhado*& t = (*ticks)[intervalMs];
    if (!t) t = new TickCompartilhado(intervalMs);
    return *t;
}

class TimerCompartilhado final : public IVendaTimer {
public:
    TimerCompartilhado(int intervalMs, std::function<void()> onTimeout)
        : intervalo_(intervalMs), id_(tickDe(intervalMs).assinar(std::move(onTimeout)))
    {
    }
    ~TimerCompartilhado() override { cancel(); }
    void cancel() override
    {
        // The destructor also calls cancel, so a handle cancelled earlier must not unsubscribe
        // twice.
        if (!ativo_) return;
        ativo_ = false;
        tickDe(intervalo_).cancelar(id_);
    }
    bool isActive() const override { return ativo_; }

private:
    int intervalo_;
    quint64 id_;
    bool ativo_ = true;
};

}  // namespace

VendaTimers::Factory& VendaTimers::factory()
{
    static Factory f = defaultFactory();
    return f;
}

std::unique_ptr<IVendaTimer> VendaTimers::start(int intervalMs, bool periodic, std::function<void()> onTimeout)
{
    return factory()(intervalMs, periodic, std::move(onTimeout));
}

std::unique_ptr<IVendaTimer> VendaTimers::startCompartilhado(int intervalMs, std::function<void()> onTimeout)
{
    // target returns null when the factory holds another type, so a replaced factory gets an
    // ordinary periodic request.
    if (!factory().target<FabricaPadrao>()) return factory()(intervalMs, true, std::move(onTimeout));
    return std::make_unique<TimerCompartilhado>(intervalMs, std::move(onTimeout));
}

std::function<QDateTime()>& VendaTimers::clock()
{
    static std::function<QDateTime()> c = [] { return QDateTime::currentDateTime(); };
    return c;
}

QDateTime VendaTimers::now() { return clock()(); }

void VendaTimers::restoreDefaults()
{
    // Timers already started keep running as they are; only later calls see the restored factory.
    factory() = defaultFactory();
    clock() = [] { return QDateTime::currentDateTime(); };
}
