/*
 * Builds date-time texts by hand: each put helper writes at the pointer it is given and returns
 * the place after, and `text` turns the filled part of a stack buffer into a QString. The helpers
 * check no bounds, so each caller's buffer must fit its longest text. Elapsed times come from a
 * millisecond difference instead, and weekday names from tables. Only toNFeDateTime refuses its
 * input by throwing.
 */
#include "utilvano/extensions/date_time_extension.h"

#include "utilvano/exceptions/utilvano_exception.h"

#include <cstdlib>

namespace DateTimeExtension {

namespace {

// Fixed-width digits into a UTF-16 buffer: cheaper than a QLocale or a pattern per call.
char16_t* put2(char16_t* o, int v)
{
    *o++ = static_cast<char16_t>(u'0' + v / 10 % 10);
    *o++ = static_cast<char16_t>(u'0' + v % 10);
    return o;
}

// Written as two pairs: 2026 is 20 then 26, and 987 is 09 then 87. Takes 0 to 9999.
char16_t* put4(char16_t* o, int v)
{
    o = put2(o, v / 100);
    return put2(o, v % 100);
}

// The year as written by the "y" pattern: all its digits, no padding.
char16_t* putYear(char16_t* o, int year)
{
    if (year < 0) {
        *o++ = u'-';
        year = -year;
    }
    // Digits come out last first, so 2026 is stored as 6, 2, 0, 2 and copied backwards. The
    // do-while gives year 0 its one digit, and an int has at most ten.
    char16_t tmp[12];
    int n = 0;
    do {
        tmp[n++] = static_cast<char16_t>(u'0' + year % 10);
        year /= 10;
    } while (year != 0);
    while (n > 0) *o++ = tmp[--n];
    return o;
}

char16_t* putTime(char16_t* o, QTime t)
{
    o = put2(o, t.hour());
    *o++ = u':';
    return put2(o, t.minute());
}

// Copies the units, so the result outlives the caller's buffer.
QString text(const char16_t* begin, const char16_t* end)
{
    return QString(reinterpret_cast<const QChar*>(begin), static_cast<qsizetype>(end - begin));
}

// Zero takes the singular too, as in "0 segundo".
QString plural(qint64 count, const char* singular, const char* many, qint64 singularUpTo = 1)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count <= singularUpTo ? singular : many);
}

}  // namespace

std::chrono::milliseconds elapsedTime(const QDateTime& dateTime)
{
    return std::chrono::milliseconds(dateTime.msecsTo(QDateTime::currentDateTime()));
}

QString elapsedTimeDisplay(const QDateTime& dateTime) { return elapsedTimeDisplay(dateTime, QDateTime::currentDateTime()); }

QString elapsedTimeDisplay(const QDateTime& dateTime, const QDateTime& now)
{
    // Negative when `dateTime` lies after `now`; msecsTo gives 0 when either is invalid, which
    // reads "0 segundo".
    const qint64 ms = dateTime.msecsTo(now);
    // Each unit is cut toward zero, as a duration's whole days, hours, ... are.
    const qint64 days = ms / 86'400'000;
    // These are totals, not remainders: 90 minutes gives 1 hour and 90 minutes, and the tests
    // below, from the largest unit down, stop at "1 hora".
    const qint64 hours = ms / 3'600'000;
    const qint64 minutes = ms / 60'000;
    const qint64 seconds = ms / 1'000;
    if (days >= 1) return plural(days, "dia", "dias");
    if (hours >= 1) return plural(hours, "hora", "horas");
    if (minutes >= 1) return plural(minutes, "minuto", "minutos");
    // Cutting toward zero makes -999 ms count as 0 seconds, so a moment less than a second ahead
    // still gets a text.
    if (seconds >= 0) return plural(seconds, "segundo", "segundos");
    return QString();
}

QString shortWeekdayDescription(const QDateTime& dateTime)
{
    static const char16_t* const names[] = {u"Seg", u"Ter", u"Qua", u"Qui", u"Sex", u"Sáb", u"Dom"};
    // Qt counts from 1 for Monday to 7 for Sunday and gives 0 for an invalid date, which ends as
    // an empty text.
    const int day = dateTime.date().dayOfWeek();
    return day >= 1 && day <= 7 ? QString::fromUtf16(names[day - 1]) : QString();
}

QString longWeekdayDescription(const QDateTime& dateTime)
{
    static const char16_t* const names[] = {u"Segunda-feira", u"Terça-feira", u"Quarta-feira", u"Quinta-feira",
                                            u"Sexta-feira",   u"Sábado",      u"Domingo"};
    const int day = dateTime.date().dayOfWeek();
    return day >= 1 && day <= 7 ? QString::fromUtf16(names[day - 1]) : QString();
}

QString formatted(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    // The longest text takes 23 units: 6 for day and month with their slashes, 11 for a signed
    // year, 1 space and 5 for the time.
    char16_t buf[32];
    char16_t* o = put2(buf, d.day());
    *o++ = u'/';
    o = put2(o, d.month());
    *o++ = u'/';
    o = putYear(o, d.year());
    *o++ = u' ';
    o = putTime(o, dateTime.time());
    return text(buf, o);
}

QString formattedOnlyDate(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    char16_t buf[24];
    char16_t* o = put2(buf, d.day());
    *o++ = u'/';
    o = put2(o, d.month());
    *o++ = u'/';
    o = putYear(o, d.year());
    return text(buf, o);
}

QString formattedOnlyShortDate(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    // "14/12/26" fills all 8 units; a longer form needs a larger buffer.
    char16_t buf[8];
    char16_t* o = put2(buf, d.day());
    *o++ = u'/';
    o = put2(o, d.month());
    *o++ = u'/';
    // put2 needs a value that is not negative, hence abs; 2026 gives 26.
    o = put2(o, std::abs(d.year()) % 100);
    return text(buf, o);
}

QString formattedOnlyShortDateTime(const QDateTime& dateTime)
{
    char16_t buf[16];
    const QDate d = dateTime.date();
    char16_t* o = put2(buf, d.day());
    *o++ = u'/';
    o = put2(o, d.month());
    *o++ = u'/';
    o = put2(o, std::abs(d.year()) % 100);
    *o++ = u' ';
    o = putTime(o, dateTime.time());
    return text(buf, o);
}

QString toNFeDateTime(const QDateTime& dateTime)
{
    // A null time, or a local time in a daylight-saving gap, has no offset: printed, it would be
    // a fiscal document with a wrong or unreadable issue time.
    if (!dateTime.isValid() || dateTime.date().year() < 1 || dateTime.date().year() > 9999)
        throw utilvano::ArgumentException(QStringLiteral("Data e hora inválida para o documento fiscal."));
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    char16_t buf[32];
    // The range check above keeps the year within the four digits put4 can write.
    char16_t* o = put4(buf, d.year());
    *o++ = u'-';
    o = put2(o, d.month());
    *o++ = u'-';
    o = put2(o, d.day());
    *o++ = u'T';
    o = putTime(o, t);
    *o++ = u':';
    o = put2(o, t.second());
    const int offset = dateTime.offsetFromUtc();
    *o++ = offset < 0 ? u'-' : u'+';
    // The sign is already written, so hours and minutes come from the absolute value: -12600 s
    // gives "-", 3 h and 1800 s left, or "-03:30".
    const int absOffset = std::abs(offset);
    o = put2(o, absOffset / 3600);
    *o++ = u':';
    o = put2(o, absOffset % 3600 / 60);
    return text(buf, o);
}

}  // namespace DateTimeExtension
