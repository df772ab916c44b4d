#include "utilvano/utils/local_time.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace LocalTime {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRecheck = std::chrono::minutes(1);

struct Cache {
    bool ready = false;
    bool hasTz = false;
    std::string tz;
    Clock::time_point checked;
    QByteArray id;
    QTimeZone zone;
};

bool tzChanged(const Cache& c, const char* tz)
{
    if (c.hasTz != (tz != nullptr)) return true;
    return tz && c.tz != tz;
}

// Per thread: no lock on the hot path, and no zone data shared between threads.
const QTimeZone& cached()
{
    thread_local Cache c;
    const char* tz = std::getenv("TZ");
    const Clock::time_point now = Clock::now();
    if (c.ready && !tzChanged(c, tz) && now - c.checked < kRecheck) return c.zone;
    const bool tzMoved = !c.ready || tzChanged(c, tz);
    c.ready = true;
    c.hasTz = tz != nullptr;
    c.tz = tz ? tz : "";
    c.checked = now;
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (tzMoved || id != c.id) {
        c.id = id;
        c.zone = QTimeZone::systemTimeZone();
    }
    return c.zone;
}

}  // namespace

QTimeZone zone() { return cached(); }

QDateTime at(QDate date, QTime time)
{
    const QTimeZone& z = cached();
    if (!z.isValid()) return QDateTime(date, time);
    QDateTime result(date, time, z);
    // Qt moves a time in a gap to one that exists; a local time there is no time at all.
    if (result.isValid() && (result.date() != date || result.time() != time)) return QDateTime();
    return result;
}

QDateTime from(const QDateTime& other)
{
    if (!other.isValid()) return other;
    const QTimeZone& z = cached();
    if (!z.isValid()) return other.toLocalTime();
    return other.toTimeZone(z);
}

bool isWallClock(const QDateTime& dateTime)
{
    switch (dateTime.timeSpec()) {
    case Qt::LocalTime: return true;
    case Qt::TimeZone: return dateTime.timeZone() == cached();
    default: return false;
    }
}

}  // namespace LocalTime
