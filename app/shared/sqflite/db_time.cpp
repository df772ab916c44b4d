#include "shared/sqflite/db_time.h"

#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/sqlite_database.h"

#include <QVariant>

#include <algorithm>
#include <stdexcept>

#include "utilvano/utils/date_time_utils.h"
#include "utilvano/utils/local_time.h"

namespace DbTime {
namespace {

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

namespace {

enum class Fixo { nao, invalido, lido };

// "yyyy-MM-ddTHH:mm:ss.zzz", as toText writes it: the fields at their fixed places, with the
// same checks the general reader makes.
Fixo lerFixo(QByteArrayView s, QDate& date, QTime& time)
{
    constexpr qsizetype kStored = 23;
    if (s.size() != kStored || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != '.') return Fixo::nao;
    int v[7] = {};
    constexpr int kFrom[7] = {0, 5, 8, 11, 14, 17, 20};
    constexpr int kWidth[7] = {4, 2, 2, 2, 2, 2, 3};
    for (int f = 0; f < 7; ++f)
        for (int k = 0; k < kWidth[f]; ++k) {
            const char c = s[kFrom[f] + k];
            if (c < '0' || c > '9') return Fixo::nao;
            v[f] = v[f] * 10 + (c - '0');
        }
    date = QDate(v[0], v[1], v[2]);
    time = QTime(v[3], v[4], v[5], v[6]);
    return date.isValid() && time.isValid() ? Fixo::lido : Fixo::invalido;
}

}  // namespace

std::optional<QDateTime> parseUtf8(QByteArrayView s)
{
    QDate date;
    QTime time;
    switch (lerFixo(s, date, time)) {
    case Fixo::lido: return LocalTime::at(date, time);
    case Fixo::invalido: return std::nullopt;
    case Fixo::nao: break;
    }
    return parse(QString::fromUtf8(s));
}

bool wallClockFromCursor(const RowCursor& row, int index, QDate& date, QTime& time)
{
    if (row.isNull(index)) return false;
    const QByteArrayView text = row.utf8(index);
    if (!text.isNull()) {
        switch (lerFixo(text, date, time)) {
        case Fixo::lido: return true;
        case Fixo::invalido: return false;
        case Fixo::nao: break;
        }
    }
    const std::optional<QDateTime> t = fromCursor(row, index);
    if (!t || !t->isValid()) return false;
    // Every reader's result already shows the wall clock.
    date = t->date();
    time = t->time();
    return true;
}

bool storedWallClockFromCursor(const RowCursor& row, int index, QDate& date, QTime& time)
{
    if (row.isNull(index)) return false;
    const QByteArrayView text = row.utf8(index);
    QDate d;
    QTime t;
    if (text.isNull() || lerFixo(text, d, t) != Fixo::lido) return false;
    date = d;
    time = t;
    return true;
}

std::optional<QDateTime> fromCursor(const RowCursor& row, int index)
{
    if (row.isNull(index)) return std::nullopt;
    const QByteArrayView text = row.utf8(index);
    return text.isNull() ? fromVariant(row.value(index)) : parseUtf8(text);
}

std::optional<QDateTime> CacheHoras::texto(QByteArrayView texto)
{
    if (texto.size() == tamanhoUltimo_ && std::equal(texto.begin(), texto.end(), ultimo_.begin())) return horaUltima_;
    std::optional<QDateTime> lida;
    const auto it = horas_.constFind(QByteArray::fromRawData(texto.data(), texto.size()));
    if (it != horas_.constEnd()) {
        lida = *it;
    } else {
        if (horas_.size() > 4096) horas_.clear();  // a long read of times all apart keeps a bounded table
        lida = parseUtf8(texto);
        horas_.insert(QByteArray(texto.data(), texto.size()), lida);
    }
    tamanhoUltimo_ = texto.size() <= qsizetype(ultimo_.size()) ? texto.size() : -1;
    if (tamanhoUltimo_ >= 0) {
        std::copy(texto.begin(), texto.end(), ultimo_.begin());
        horaUltima_ = lida;
    }
    return lida;
}

std::optional<QDateTime> CacheHoras::coluna(const RowCursor& row, int index)
{
    const QByteArrayView text = row.utf8(index);
    if (!text.isNull()) return texto(text);
    return row.isNull(index) ? std::nullopt : fromVariant(row.value(index));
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
