#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <QFuture>
#include <QPromise>

#include "shared/exceptions/timeout_exception.h"

// A wait with a renewable time limit (the payment hub waiting for a card terminal). The owner of
// the wait sets `renew` on every sign of progress; each time the period runs out the wait clears
// it and starts a new period, and fails only after a whole period without progress.
struct TimeoutHelperState {
    bool renew = false;
};

namespace FutureExtension {

// Calls `fired` once after `period`. The default is a single-shot Qt timer on the calling thread;
// tests pass a virtual clock.
using StartTimer = std::function<void(std::chrono::milliseconds period, std::function<void()> fired)>;
void startQtTimer(std::chrono::milliseconds period, std::function<void()> fired);

namespace detail {
template <typename T>
struct TimedWait : std::enable_shared_from_this<TimedWait<T>> {
    QPromise<T> promise;
    std::atomic<bool> settled{false};
    std::chrono::milliseconds period{};
    std::shared_ptr<TimeoutHelperState> state;
    StartTimer startTimer;

    void arm()
    {
        startTimer(period, [self = this->shared_from_this()] { self->elapsed(); });
    }
    // Timers of earlier periods still fire after the end; they find the wait settled.
    void elapsed()
    {
        if (settled.load()) return;
        if (state->renew) {
            state->renew = false;
            arm();
            return;
        }
        if (settled.exchange(true)) return;
        promise.setException(std::make_exception_ptr(TimeoutException()));
        promise.finish();
    }
    void complete(QFuture<T> future)
    {
        if (settled.exchange(true)) return;
        try {
            if constexpr (std::is_void_v<T>)
                future.waitForFinished();
            else
                promise.addResult(future.result());
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
    }
};
}  // namespace detail

// The future's value or error, or TimeoutException after a period without progress.
template <typename T>
QFuture<T> withTimeout(QFuture<T> future, std::chrono::milliseconds period, std::shared_ptr<TimeoutHelperState> state,
                       StartTimer startTimer = startQtTimer)
{
    auto wait = std::make_shared<detail::TimedWait<T>>();
    wait->period = period;
    wait->state = std::move(state);
    wait->startTimer = std::move(startTimer);
    wait->promise.start();
    QFuture<T> result = wait->promise.future();
    wait->arm();
    future.then(QtFuture::Launch::Sync, [wait](QFuture<T> done) { wait->complete(std::move(done)); });
    return result;
}

}  // namespace FutureExtension
