#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

class QThreadPool;

// The one way to run blocking work (network, files, slow devices) off the UI thread: the work
// runs on the application's own pool and the awaiting coroutine goes on, on its own thread,
// with the work's result or with the work's own exception (QtConcurrent would wrap it).
namespace Background {

// A pool of its own, so that awaited work never queues behind start-up loads on the global pool
// (which has as many threads as cores: two on a small counter PC).
QThreadPool& pool();

namespace detail {
template <typename R>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
    std::exception_ptr error;
};
}  // namespace detail

// Starts `work` on the pool and gives a future of its outcome; for callers that cannot await.
template <typename Fn, typename R = std::invoke_result_t<Fn>>
QFuture<detail::Outcome<R>> start(Fn work)
{
    return QtConcurrent::run(&pool(), [work = std::move(work)]() mutable {
        detail::Outcome<R> o;
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                o.value = true;
            } else {
                o.value.emplace(work());
            }
        } catch (...) {
            o.error = std::current_exception();
        }
        return o;
    });
}

namespace detail {
// Only the future lives in the coroutine frame, not the caller's callable (whose type may have
// no linkage, a lambda inside a coroutine).
template <typename R>
QCoro::Task<R> awaitOutcome(QFuture<Outcome<R>> future)
{
    // Awaiting the future itself would copy its result on the awaiting thread and free the
    // original when the future goes (tens of thousands of rows, twice, on the UI thread): the
    // end is awaited alone and the one result moved out.
    co_await QFuture<void>(future);
    Outcome<R> out = future.takeResult();
    if (out.error) std::rethrow_exception(out.error);
    if constexpr (!std::is_void_v<R>) {
        R value = std::move(*out.value);
        co_return value;
    }
}
}  // namespace detail

// Runs `work` on the pool; the result, or the exception it threw, reaches the awaiting thread.
template <typename Fn, typename R = std::invoke_result_t<Fn>>
QCoro::Task<R> run(Fn work)
{
    return detail::awaitOutcome<R>(start(std::move(work)));
}

}  // namespace Background
