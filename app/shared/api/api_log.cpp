/*
 * Passes a text to the installed sink, or to the log file when none is set.
 */
#include "shared/api/api_log.h"

#include <mutex>

#include "shared/services/logger.h"

namespace ApiLog {
namespace {
std::mutex apiLogMutex;
std::function<void(const QString&)>& apiLogSink()
{
    static std::function<void(const QString&)> s;
    return s;
}
}  // namespace

void write(const QString& text)
{
    // The sink is called on a copy after the lock is released, so it may itself call write or
    // setSink without a deadlock.
    std::function<void(const QString&)> s;
    {
        std::lock_guard lock(apiLogMutex);
        s = apiLogSink();
    }
    if (s) {
        s(text);
        return;
    }
    Logger::saveLogFile(text);
}

std::function<void(const QString&)> setSink(std::function<void(const QString&)> s)
{
    std::lock_guard lock(apiLogMutex);
    std::swap(apiLogSink(), s);
    return s;
}

}  // namespace ApiLog
