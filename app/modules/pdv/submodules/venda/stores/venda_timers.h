#pragma once

#include <functional>
#include <memory>

#include <QDateTime>

// The timers and the clock of the sale model, replaceable so that tests step time by hand.
class IVendaTimer {
public:
    virtual ~IVendaTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

namespace VendaTimers {
using Factory = std::function<std::unique_ptr<IVendaTimer>(int intervalMs, bool periodic, std::function<void()> onTimeout)>;

// Event-loop timers by default.
Factory& factory();
std::unique_ptr<IVendaTimer> start(int intervalMs, bool periodic, std::function<void()> onTimeout);
// A periodic timer whose ticks are shared by every timer started here with the same interval:
// one event-loop timer wakes them all, however many there are (a grid of cards with clocks).
// The first tick may come sooner than the interval. A replaced factory is used as it is.
std::unique_ptr<IVendaTimer> startCompartilhado(int intervalMs, std::function<void()> onTimeout);
// Local now by default.
std::function<QDateTime()>& clock();
QDateTime now();
// Back to the event-loop timers and the real clock.
void restoreDefaults();
}  // namespace VendaTimers
