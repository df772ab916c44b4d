#include "shared/api/api_log.h"

#include <mutex>

#include "shared/services/logger.h"

namespace ApiLog {
namespace {
std::mutex mutex;
std::function<void(const QString&)>& sink()
{
    static std::function<void(const QString&)> s;
    return s;
}
}  // namespace

void write(const QString& text)
{
    std::function<void(const QString&)> s;
    {
        std::lock_guard lock(mutex);
        s = sink();
    }
    if (s) {
        s(text);
        return;
    }
    Logger::saveLogFile(text);
}

std::function<void(const QString&)> setSink(std::function<void(const QString&)> s)
{
    std::lock_guard lock(mutex);
    std::swap(sink(), s);
    return s;
}

}  // namespace ApiLog
