#include "modules/pdv/submodules/venda/stores/venda_timers.h"

#include <QTimer>

namespace {

class QtVendaTimer final : public IVendaTimer {
public:
    QtVendaTimer(int intervalMs, bool periodic, std::function<void()> onTimeout)
    {
        timer_.setSingleShot(!periodic);
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [fn = std::move(onTimeout)] { fn(); });
        timer_.start();
    }
    void cancel() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

VendaTimers::Factory defaultFactory()
{
    return [](int ms, bool periodic, std::function<void()> fn) -> std::unique_ptr<IVendaTimer> {
        return std::make_unique<QtVendaTimer>(ms, periodic, std::move(fn));
    };
}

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

std::function<QDateTime()>& VendaTimers::clock()
{
    static std::function<QDateTime()> c = [] { return QDateTime::currentDateTime(); };
    return c;
}

QDateTime VendaTimers::now() { return clock()(); }

void VendaTimers::restoreDefaults()
{
    factory() = defaultFactory();
    clock() = [] { return QDateTime::currentDateTime(); };
}
