#include "utilvano/utils/local_time.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace LocalTime {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRecheck = std::chrono::minutes(1);
constexpr qint64 kUnixEpochJulianDay = 2440588;  // 1970-01-01

struct Cache {
    bool ready = false;
    bool hasTz = false;
    std::string tz;
    Clock::time_point checked;
    QByteArray id;
    QTimeZone zone;
    quint64 generation = 0;  // bumped whenever `zone` is replaced
    int scopes = 0;          // live ZoneScopes on this thread
};

// Per thread: no lock on the hot path, and no zone data shared between threads.
Cache& state()
{
    thread_local Cache c;
    return c;
}

bool tzChanged(const Cache& c, const char* tz)
{
    if (c.hasTz != (tz != nullptr)) return true;
    return tz && c.tz != tz;
}

const QTimeZone& cached()
{
    Cache& c = state();
    if (c.scopes > 0 && c.ready) return c.zone;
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
        ++c.generation;
    }
    return c.zone;
}

constexpr qint64 kDayMs = 86400000;

// What the zone does on one local day: whether its offset from UTC stays the same all day (no
// change within a margin wider than any offset), and which offset that is.
struct Day {
    qint64 julianDay = std::numeric_limits<qint64>::min();
    quint64 generation = 0;
    bool uniform = false;
    int offsetSeconds = 0;
};

// Direct-mapped by the day: the times of one query fall on a few days.
thread_local std::array<Day, 16> days;

const Day& dayOf(const QTimeZone& z, QDate date, qint64 midnightAsUtcMs)
{
    Day& d = days[static_cast<size_t>(date.toJulianDay()) % days.size()];
    const quint64 generation = state().generation;
    if (d.julianDay == date.toJulianDay() && d.generation == generation) return d;
    d.julianDay = date.toJulianDay();
    d.generation = generation;
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(midnightAsUtcMs - 2 * kDayMs, Qt::UTC);
    d.offsetSeconds = z.offsetFromUtc(from);
    d.uniform = false;
    if (z.hasTransitions()) {
        const QTimeZone::OffsetData next = z.nextTransition(from);
        d.uniform = !next.atUtc.isValid() || next.atUtc.toMSecsSinceEpoch() > midnightAsUtcMs + 3 * kDayMs;
    }
    return d;
}

}  // namespace

QTimeZone zone() { return cached(); }

QDateTime now()
{
    struct Last {
        qint64 msecs = std::numeric_limits<qint64>::min();
        std::string tz;
        bool hasTz = false;
        QDateTime time;
    };
    thread_local Last last;
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    const char* tz = std::getenv("TZ");
    if (msecs == last.msecs && last.hasTz == (tz != nullptr) && (!tz || last.tz == tz)) return last.time;
    last.time = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
    last.msecs = msecs;
    last.hasTz = tz != nullptr;
    last.tz = tz ? tz : "";
    return last.time;
}

QDateTime at(QDate date, QTime time)
{
    const QTimeZone& z = cached();
    if (!z.isValid()) return QDateTime(date, time);
    // On a day the zone changes nothing the instant is the wall-clock time less the day's
    // offset, and Qt builds the same zoned time from an instant in about half the time it takes
    // to resolve a wall-clock time. Days with a change, and times before 1970 (where Qt applies
    // no daylight saving to instants), go the long way.
    if (date.isValid() && time.isValid()) {
        const qint64 midnight = (date.toJulianDay() - kUnixEpochJulianDay) * kDayMs;
        if (midnight >= 2 * kDayMs) {
            const Day& d = dayOf(z, date, midnight);
            if (d.uniform) {
                QDateTime fast = QDateTime::fromMSecsSinceEpoch(
                    midnight + time.msecsSinceStartOfDay() - qint64(d.offsetSeconds) * 1000, z);
                if (fast.isValid() && fast.date() == date && fast.time() == time) return fast;
            }
        }
    }
    QDateTime result(date, time, z);
    // Qt moves a time in a gap to one that exists; a local time there is no time at all.
    if (result.isValid() && (result.date() != date || result.time() != time)) return QDateTime();
    return result;
}

qint64 msecsAt(QDate date, QTime time)
{
    const QTimeZone& z = cached();
    // The instant at's shortcut builds its time from; any other day asks Qt.
    if (z.isValid() && date.isValid() && time.isValid()) {
        const qint64 midnight = (date.toJulianDay() - kUnixEpochJulianDay) * kDayMs;
        if (midnight >= 2 * kDayMs) {
            const Day& d = dayOf(z, date, midnight);
            if (d.uniform) return midnight + time.msecsSinceStartOfDay() - qint64(d.offsetSeconds) * 1000;
        }
    }
    return at(date, time).toMSecsSinceEpoch();
}

QDateTime from(const QDateTime& other)
{
    if (!other.isValid()) return other;
    const QTimeZone& z = cached();
    if (!z.isValid()) return other.toLocalTime();
    return other.toTimeZone(z);
}

ZoneScope::ZoneScope()
{
    if (state().scopes == 0) cached();
    ++state().scopes;
}

ZoneScope::~ZoneScope() { --state().scopes; }

bool isWallClock(const QDateTime& dateTime)
{
    switch (dateTime.timeSpec()) {
    case Qt::LocalTime: return true;
    case Qt::TimeZone: return dateTime.timeZone() == cached();
    default: return false;
    }
}

}  // namespace LocalTime
