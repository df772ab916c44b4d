/*
 * Converts between QDateTime and the text form of times in the database. Writing goes through
 * toText, which builds one fixed layout by hand. Reading tries the fixed layout first when the
 * input is UTF-8 bytes and otherwise uses the general parser; a missing or unreadable time becomes
 * nullopt.
 */
#include "shared/sqflite/db_time.h"

#include "shared/sqflite/db_time_fixo.h"

#include <QVariant>

#include <algorithm>
#include <stdexcept>

#include "utilvano/utils/date_time_utils.h"
#include "utilvano/utils/local_time.h"

namespace DbTime {

using detalhe::Fixo;
using detalhe::lerFixo;
namespace {

// Fills the digits from right to left with leading zeros and moves p past them: 7 with width 3
// gives 007.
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
    const QDateTime local = LocalTime::isWallClock(time) ? time : LocalTime::from(time);
    const QDate d = local.date();
    const QTime t = local.time();
    // yyyy-MM-ddTHH:mm:ss.zzz is 23 characters; the text starts uninitialized, so the writes below
    // must fill each one.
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

QString nowText() { return toText(LocalTime::now()); }

std::optional<QDateTime> parse(QStringView s)
{
    try {
        // A view of the caller's text, not a copy: the parser keeps nothing of it.
        const QStringView t = s.trimmed();
        return DateTimeUtils::parseIfNotNull(QString::fromRawData(t.data(), t.size()));
    } catch (const std::invalid_argument&) {
        return std::nullopt;  // an unreadable stored time reads as absent
    }
}

std::optional<QDateTime> parseUtf8(QByteArrayView s)
{
    QDate date;
    QTime time;
    // Only `nao` goes on to the general parser; `invalido` ends here as an absent time.
    switch (lerFixo(s, date, time)) {
    case Fixo::lido: return LocalTime::at(date, time);
    case Fixo::invalido: return std::nullopt;
    case Fixo::nao: break;
    }
    return parse(QString::fromUtf8(s));
}

std::optional<QDateTime> fromVariant(const QVariant& value)
{
    if (value.isNull()) return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime();
    return parse(value.toString());
}

QVariant toVariant(const std::optional<QDateTime>& time)
{
    // No time and an invalid time are both stored as NULL, not as empty text.
    if (!time || !time->isValid()) return QVariant();
    return toText(*time);
}

}  // namespace DbTime
