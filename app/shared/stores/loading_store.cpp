/*
 * Drives the busy flag and its text around an awaited task, with each write in its own action so
 * observers react at once unless an outer batch is open.
 */
#include "shared/stores/loading_store.h"

#include <exception>

bool LoadingStore::setIsLoading(bool value)
{
    return action([&] { isLoading = value; return value; });
}

QString LoadingStore::setMessage(QString value)
{
    return action([&] { message = value; return value; });
}

QString LoadingStore::resetMessage() { return setMessage(mensagemPadrao()); }

QCoro::Task<void> LoadingStore::run(Task task)
{
    setIsLoading(true);
    // Held until the flag and text are reset, so both outcomes share one cleanup path.
    std::exception_ptr error;
    try {
        co_await task(*this);
    } catch (...) {
        error = std::current_exception();
    }
    setIsLoading(false);
    resetMessage();
    if (error) std::rethrow_exception(error);
}

QString LoadingStore::toString() const
{
    return QStringLiteral("isLoading: %1,\nmessage: %2\n    ")
        .arg(isLoading() ? QStringLiteral("true") : QStringLiteral("false"), message());
}
