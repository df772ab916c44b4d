/*
 * Converts times of day to and from text, with an offset in whole hours. Reading splits off the
 * offset at its sign, passes each number through readNumber, and falls back on the machine's
 * current offset when the text has none.
 */
#include "utilvano/utils/time_of_day.h"

#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/extensions/text_support.h"

#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cstdlib>

namespace utilvano {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

[[noreturn]] void refuse(const QString& text)
{
    throw FormatException(QStringLiteral("Horário inválido: \"%1\"").arg(text));
}

// A missing part is refused like a bad one, so "08" fails at index 1; the error quotes the whole
// text, not the part.
int readNumber(const QStringList& parts, qsizetype index, int min, int max, const QString& text)
{
    if (index >= parts.size())
        refuse(text);
    const QString& part = parts.at(index);
    bool ok = false;
    const int value = part.toInt(&ok, 10);
    // Plain digits only: toInt would also take a sign or blanks.
    if (!ok || part.isEmpty() || !std::all_of(part.begin(), part.end(), text::isAsciiDigit)
        || value < min || value > max)
        refuse(text);
    return value;
}

}  // namespace

TimeOfDayWithTimeZone::TimeOfDayWithTimeZone(int hour, int minute)
    : TimeOfDayWithTimeZone(hour, minute, localTimeZone())
{
}

int TimeOfDayWithTimeZone::localTimeZone()
{
    // Integer division drops the part hour towards zero: -12600 seconds give -3, not -4.
    return QDateTime::currentDateTime().offsetFromUtc() / 3600;
}

TimeOfDayWithTimeZone TimeOfDayWithTimeZone::fromTimeOfDay(const QTime& time)
{
    return {time.hour(), time.minute()};
}

TimeOfDayWithTimeZone TimeOfDayWithTimeZone::fromTimeString(const QString& text)
{
    // "08:30-03:00" splits into "08:30" and "03:00", and the sign is put back at the end as -3.
    // Only the first two parts of the time are read, so seconds are ignored.
    const bool negative = text.contains(u'-');
    const QStringList pieces = text.split(negative ? u'-' : u'+');
    const QStringList time = pieces.at(0).split(u':');
    const int hour = readNumber(time, 0, 0, 23, text);
    const int minute = readNumber(time, 1, 0, 59, text);
    if (pieces.size() < 2)
        return {hour, minute, localTimeZone()};
    const int offset = readNumber(pieces.at(1).split(u':'), 0, 0, 14, text);
    return {hour, minute, negative ? -offset : offset};
}

QString TimeOfDayWithTimeZone::toString() const
{
    // The sign is written apart from the absolute value, so -3 becomes "-03:00" with its leading
    // zero.
    return twoDigits(hour) + u':' + twoDigits(minute) + (timeZone < 0 ? u'-' : u'+') + twoDigits(std::abs(timeZone))
        + QStringLiteral(":00");
}

QString TimeOfDayWithSecond::toString() const
{
    return QStringLiteral("TimeOfDayWithSecond(%1:%2:%3)").arg(twoDigits(hour), twoDigits(minute), twoDigits(second));
}

}  // namespace utilvano
