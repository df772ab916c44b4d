#pragma once

#include <QHashFunctions>
#include <QString>

class QTime;

namespace utilvano {

// A time of day with the UTC offset, in whole hours, of the machine that set it; stored and
// sent as "HH:mm+hh:00" / "HH:mm-hh:00".
class TimeOfDayWithTimeZone {
public:
    // Takes the machine's current offset.
    TimeOfDayWithTimeZone(int hour, int minute);
    TimeOfDayWithTimeZone(int hour, int minute, int timeZone) : hour(hour), minute(minute), timeZone(timeZone) {}

    static TimeOfDayWithTimeZone fromTimeOfDay(const QTime& time);
    // Reads "08:30-03:00", "08:30:00-03:00", "18:00+05:30" (minutes of the offset are dropped)
    // or "08:30" (machine offset). Throws FormatException for anything else.
    static TimeOfDayWithTimeZone fromTimeString(const QString& text);

    // Whole hours, truncated; negative west of Greenwich.
    static int localTimeZone();

    QString toString() const;
    bool operator==(const TimeOfDayWithTimeZone&) const = default;

    int hour;
    int minute;
    int timeZone;
};

// A time of day with seconds (the end of a report period, 23:59:59).
class TimeOfDayWithSecond {
public:
    TimeOfDayWithSecond(int hour, int minute, int second) : hour(hour), minute(minute), second(second) {}

    QString toString() const;
    bool operator==(const TimeOfDayWithSecond&) const = default;

    int hour;
    int minute;
    int second;
};

inline size_t qHash(const TimeOfDayWithSecond& time, size_t seed = 0) noexcept
{
    return qHashMulti(seed, time.hour, time.minute, time.second);
}

}  // namespace utilvano
