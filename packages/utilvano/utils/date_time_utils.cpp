/*
 * Parses stored dates and date-times in one pass from left to right: date, optional time, optional
 * zone. The cursor moves only over what it matches, so an optional part can be tried and the next
 * one tested from the same position. Fields without a zone are taken as local wall-clock time,
 * while those with a zone are converted from their instant. Blank text gives nothing, and any
 * other mismatch throws.
 */
#include "utilvano/utils/date_time_utils.h"

#include "utilvano/extensions/string_extension.h"
#include "utilvano/utils/local_time.h"

#include <stdexcept>

namespace {

// Fixed positions read by hand: every repository row goes through here.
class Cursor {
public:
    // Keeps a pointer into the text instead of a copy, so the string must outlive the cursor.
    explicit Cursor(const QString& text) : p_(text.constData()), n_(text.size()) {}

    bool atEnd() const { return i_ == n_; }
    bool next(char16_t c) const { return i_ < n_ && p_[i_].unicode() == c; }
    bool take(char16_t c)
    {
        if (!next(c)) return false;
        ++i_;
        return true;
    }
    // Needs exactly `count` digits; on failure neither the position nor `value` changes.
    bool digits(int count, int& value)
    {
        if (i_ + count > n_) return false;
        int v = 0;
        for (int k = 0; k < count; ++k) {
            const char16_t c = p_[i_ + k].unicode();
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + (c - u'0');
        }
        i_ += count;
        value = v;
        return true;
    }
    // One or more digits as milliseconds: the first three count, the rest are cut off.
    bool fraction(int& ms)
    {
        int count = 0;
        int v = 0;
        while (i_ < n_ && p_[i_].unicode() >= u'0' && p_[i_].unicode() <= u'9') {
            if (count < 3) v = v * 10 + (p_[i_].unicode() - u'0');
            ++count;
            ++i_;
        }
        // Scales short fractions up: ".5" goes from 5 to 500 ms, while ".123987" has already
        // stopped at 123.
        for (int k = count; k < 3; ++k) v *= 10;
        ms = v;
        return count > 0;
    }

private:
    const QChar* p_;
    qsizetype n_;
    qsizetype i_ = 0;
};

[[noreturn]] void invalid(const QString& text)
{
    throw std::invalid_argument(QStringLiteral("Data inválida: \"%1\"").arg(text).toStdString());
}

}  // namespace

std::optional<QDateTime> DateTimeUtils::parseIfNotNull(const QString& text)
{
    if (isNullOrWhiteSpace(text)) return std::nullopt;
    Cursor c(text);
    int year = 0, month = 0, day = 0;
    if (!c.digits(4, year) || !c.take(u'-') || !c.digits(2, month) || !c.take(u'-') || !c.digits(2, day)) invalid(text);
    const QDate date(year, month, day);
    // Digits alone would let 2023-02-30 through; the calendar check refuses it.
    if (!date.isValid()) invalid(text);
    if (c.atEnd()) return LocalTime::at(date, QTime(0, 0));

    if (!c.take(u'T') && !c.take(u' ')) invalid(text);
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (!c.digits(2, hour) || !c.take(u':') || !c.digits(2, minute)) invalid(text);
    if (c.take(u':')) {
        if (!c.digits(2, second)) invalid(text);
        if ((c.take(u'.') || c.take(u',')) && !c.fraction(ms)) invalid(text);
    }
    const QTime time(hour, minute, second, ms);
    if (!time.isValid()) invalid(text);
    if (c.atEnd()) return LocalTime::at(date, time);

    // A blank may stand before the zone, but a blank with nothing behind it fails the sign check
    // below.
    c.take(u' ');
    if (c.take(u'Z') || c.take(u'z')) {
        if (!c.atEnd()) invalid(text);
        return LocalTime::from(QDateTime(date, time, Qt::UTC));
    }
    // Looked at before it is taken, because taking the sign moves past it.
    const bool minus = c.next(u'-');
    if (!c.take(u'+') && !c.take(u'-')) invalid(text);
    int offsetHours = 0, offsetMinutes = 0;
    if (!c.digits(2, offsetHours)) invalid(text);
    // Minutes and colon are both optional, so "-03", "-0300" and "-03:00" read alike.
    if (!c.atEnd()) {
        c.take(u':');
        if (!c.digits(2, offsetMinutes)) invalid(text);
    }
    if (!c.atEnd() || offsetHours > 23 || offsetMinutes > 59) invalid(text);
    // In seconds: "-03:30" gives -(10800 + 1800) = -12600.
    const int offset = (offsetHours * 3600 + offsetMinutes * 60) * (minus ? -1 : 1);
    return LocalTime::from(QDateTime(date, time, Qt::OffsetFromUTC, offset));
}
