#pragma once

#include <exception>

#include <QCoreApplication>
#include <qcoro/qcorotask.h>

namespace values_test {

// Runs a task to its end on this thread and gives back its error, if any. (A failed task would
// leave QCoro::waitFor's loop running.)
inline std::exception_ptr runToEnd(QCoro::Task<void> task)
{
    std::exception_ptr error;
    bool done = false;
    auto driver = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = driver();
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return error;
}

inline QString messageOf(const std::exception_ptr& error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace values_test
