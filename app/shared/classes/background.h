#pragma once

#include <exception>
#include <memory>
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
// Puts the calling pool thread below the UI thread, once per thread.
void abaixoDaUi();

template <typename R>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
    std::exception_ptr error;
};

template <typename R, typename Fn>
void fill(Outcome<R>& o, Fn& work)
{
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
}
}  // namespace detail

// Starts `work` on the pool and gives a future of its outcome; for callers that cannot await.
template <typename Fn, typename R = std::invoke_result_t<Fn>>
QFuture<detail::Outcome<R>> start(Fn work)
{
    return QtConcurrent::run(&pool(), [work = std::move(work)]() mutable {
        detail::abaixoDaUi();
        detail::Outcome<R> o;
        detail::fill(o, work);
        return o;
    });
}

namespace detail {
// Only the future and the outcome live in the coroutine frame, not the caller's callable (whose
// type may have no linkage, a lambda inside a coroutine). The awaiting thread moves the value out
// of the outcome the worker filled: QFuture::result() would copy it there (a list of thousands of
// records copied and then freed twice on the UI thread), and could not carry a move-only value.
template <typename R>
QCoro::Task<R> awaitOutcome(QFuture<void> future, std::shared_ptr<Outcome<R>> out)
{
    co_await future;
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<R>) {
        R value = std::move(*out->value);
        out->value.reset();
        co_return value;
    }
}
}  // namespace detail

// Frees `dados` (a long list a screen no longer shows) on the pool, so that thousands of
// destructors do not run on the UI thread; nothing happens while others still hold it.
void soltar(std::shared_ptr<const void> dados);

namespace detail {
// A job for the pool as two plain functions: each call site of run() then builds these two only,
// not a task class of the pool's library with its vtable (which cost every unit with many awaited
// calls a tenth of its compile time).
struct Trabalho {
    void (*executar)(Trabalho&);
    void (*destruir)(Trabalho*);
};

template <typename R, typename Fn>
struct TrabalhoDe : Trabalho {
    TrabalhoDe(Fn w, std::shared_ptr<Outcome<R>> o) : Trabalho{&rodar, &apagar}, work(std::move(w)), out(std::move(o)) {}
    static void rodar(Trabalho& t)
    {
        auto& self = static_cast<TrabalhoDe&>(t);
        fill(*self.out, self.work);
    }
    static void apagar(Trabalho* t) { delete static_cast<TrabalhoDe*>(t); }
    Fn work;
    std::shared_ptr<Outcome<R>> out;
};

// Runs the job on the pool (below the UI thread) and takes it over; the future finishes once it
// ran. The job, and what it holds, is destroyed on the pool afterwards.
QFuture<void> lancar(Trabalho* job);
}  // namespace detail

// Runs `work` on the pool; the result, or the exception it threw, reaches the awaiting thread.
template <typename Fn, typename R = std::invoke_result_t<Fn>>
QCoro::Task<R> run(Fn work)
{
    auto out = std::make_shared<detail::Outcome<R>>();
    QFuture<void> done = detail::lancar(new detail::TrabalhoDe<R, Fn>(std::move(work), out));
    return detail::awaitOutcome<R>(std::move(done), std::move(out));
}

}  // namespace Background
