#include "shared/stores/observable.h"

#include <qcoro/qcorosignal.h>

#include "shared/services/logger.h"

void Gate::open()
{
    if (open_ || error_) return;
    open_ = true;
    emit settled();
}

void Gate::fail(std::exception_ptr error)
{
    if (open_ || error_) return;
    error_ = std::move(error);
    emit settled();
}

QCoro::Task<void> Gate::wait()
{
    if (!open_ && !error_) co_await qCoro(this, &Gate::settled);
    if (error_) std::rethrow_exception(error_);
}

void detach(QCoro::Task<void>&& task)
{
    task.then([] {}, [](const std::exception& e) { Logger::saveLogFile(e, Logger::currentStackTrace()); });
}
