/*
 * Lets an action start only when 400 ms have passed since the last accepted start; the clock and
 * that start time share one static guard.
 */
#include "shared/utils/perform_action.h"

#include <optional>

namespace {

struct Guard {
    PerformAction::Clock clock;
    std::optional<std::chrono::steady_clock::time_point> lastStart;
};

Guard& guard()
{
    static Guard g;
    return g;
}

std::chrono::steady_clock::time_point now()
{
    const auto& clock = guard().clock;
    return clock ? clock() : std::chrono::steady_clock::now();
}

}  // namespace

bool PerformAction::tryStart()
{
    Guard& g = guard();
    const auto t = now();
    // A refused tap leaves lastStart alone: after a start at 0 ms, 390 is refused and 400 runs.
    if (g.lastStart && t - *g.lastStart < kIntervalo) return false;
    g.lastStart = t;
    return true;
}

void PerformAction::setClock(Clock clock)
{
    guard().clock = std::move(clock);
    guard().lastStart.reset();
}

QCoro::Task<void> performAction(std::function<QCoro::Task<void>()> action)
{
    if (!PerformAction::tryStart()) co_return;
    co_await action();
}
