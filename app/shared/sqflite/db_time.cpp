#include "shared/sqflite/db_time.h"

#include <QVariant>

namespace DbTime {
namespace {

int digits(QStringView s, qsizetype from, qsizetype count, bool& ok)
{
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') {
            ok = false;
            return 0;
        }
        v = v * 10 + (c - u'0');
    }
    return v;
}

void put(char16_t*& p, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
    p += width;
}

}  // namespace

QString toText(const QDateTime& time)
{
    if (!time.isValid()) return {};
    const QDateTime local = time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    QString out(23, Qt::Uninitialized);
    auto* p = reinterpret_cast<char16_t*>(out.data());
    put(p, d.year(), 4);
    *p++ = u'-';
    put(p, d.month(), 2);
    *p++ = u'-';
    put(p, d.day(), 2);
    *p++ = u'T';
    put(p, t.hour(), 2);
    *p++ = u':';
    put(p, t.minute(), 2);
    *p++ = u':';
    put(p, t.second(), 2);
    *p++ = u'.';
    put(p, t.msec(), 3);
    return out;
}

QString nowText() { return toText(QDateTime::currentDateTime()); }

std::optional<QDateTime> parse(QStringView s)
{
    s = s.trimmed();
    if (s.size() < 10) return std::nullopt;
    bool ok = true;
    if (s[4] != u'-' || s[7] != u'-') return std::nullopt;
    const int year = digits(s, 0, 4, ok), month = digits(s, 5, 2, ok), day = digits(s, 8, 2, ok);
    int hour = 0, minute = 0, second = 0, msec = 0;
    qsizetype i = 10;
    if (s.size() > 10) {
        if ((s[10] != u'T' && s[10] != u' ') || s.size() < 16 || s[13] != u':') return std::nullopt;
        hour = digits(s, 11, 2, ok);
        minute = digits(s, 14, 2, ok);
        i = 16;
        if (s.size() >= 19 && s[16] == u':') {
            second = digits(s, 17, 2, ok);
            i = 19;
        }
        if (i < s.size() && (s[i] == u'.' || s[i] == u',')) {
            qsizetype j = i + 1;
            int frac = 0, n = 0;
            while (j < s.size() && s[j].isDigit()) {
                if (n < 3) frac = frac * 10 + (s[j].unicode() - u'0');
                ++n;
                ++j;
            }
            if (n == 0) return std::nullopt;
            for (int k = n; k < 3; ++k) frac *= 10;
            msec = frac;
            i = j;
        }
    }
    if (!ok) return std::nullopt;
    QDateTime out(QDate(year, month, day), QTime(hour, minute, second, msec));
    if (i < s.size()) {
        // A zone designator: the stored form has none, but read it as the instant it names.
        QStringView zone = s.mid(i);
        if (zone == u"Z") {
            out = QDateTime(out.date(), out.time(), Qt::UTC).toLocalTime();
        } else if (zone.size() == 6 && (zone[0] == u'+' || zone[0] == u'-') && zone[3] == u':') {
            const int offset = (digits(zone, 1, 2, ok) * 60 + digits(zone, 4, 2, ok)) * 60 * (zone[0] == u'-' ? -1 : 1);
            if (!ok) return std::nullopt;
            out = QDateTime(out.date(), out.time(), Qt::OffsetFromUTC, offset).toLocalTime();
        } else {
            return std::nullopt;
        }
    }
    if (!out.isValid()) return std::nullopt;
    return out;
}

std::optional<QDateTime> fromVariant(const QVariant& value)
{
    if (value.isNull()) return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime();
    return parse(value.toString());
}

QVariant toVariant(const std::optional<QDateTime>& time)
{
    if (!time || !time->isValid()) return QVariant();
    return toText(*time);
}

}  // namespace DbTime
