/*
 * Passes database failures to a replaceable sink, or to Logger when none is set.
 */
#include "shared/sqflite/db_error_log.h"

#include <mutex>

#include "shared/services/logger.h"

namespace DbErrorLog {
namespace {
std::mutex mutex;
Sink& sink()
{
    static Sink s;
    return s;
}
}  // namespace

void setSink(Sink s)
{
    std::lock_guard lock(mutex);
    sink() = std::move(s);
}

void write(const QString& text, const QString& stackTrace)
{
    Sink s;
    {
        // Copied under the lock and called outside it, so a sink may itself call write or setSink
        // without a deadlock.
        std::lock_guard lock(mutex);
        s = sink();
    }
    if (s) {
        s(text, stackTrace);
        return;
    }
    Logger::saveLogFile(text, stackTrace);
}

}  // namespace DbErrorLog
