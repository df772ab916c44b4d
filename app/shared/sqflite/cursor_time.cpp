/*
 * Turns a cursor's time column into a zoned time or a wall-clock date and time, working on the
 * stored bytes where there are any and on the column's variant otherwise. The two caching readers
 * sit on the same parsing and return a remembered result when the bytes match.
 */
#include "shared/sqflite/cursor_time.h"

#include <algorithm>

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/db_time_fixo.h"
#include "shared/sqflite/sqlite_database.h"

namespace DbTime {

using detalhe::Fixo;
using detalhe::lerFixo;

bool wallClockFromCursor(const RowCursor& row, int index, QDate& date, QTime& time)
{
    if (row.isNull(index)) return false;
    const QByteArrayView text = row.utf8(index);
    if (!text.isNull()) {
        // An invalid fixed-form text ends here; only a text of another form goes on to the full
        // reading below.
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
    // Read into locals so that a failed reading leaves the caller's values untouched.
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
    // The key borrows the row's bytes for the lookup; the insert below makes its own copy, since
    // the table outlives the row.
    const auto it = horas_.constFind(QByteArray::fromRawData(texto.data(), texto.size()));
    if (it != horas_.constEnd()) {
        lida = *it;
    } else {
        // Checked before inserting, so the table holds at most 4097 entries.
        if (horas_.size() > 4096) horas_.clear();  // a long read of times all apart keeps a bounded table
        lida = parseUtf8(texto);
        horas_.insert(QByteArray(texto.data(), texto.size()), lida);
    }
    // A text over 32 bytes stores -1, which no size equals, so the shortcut can't return the time
    // of an older text.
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

std::optional<QDateTime> HorasRecentes::coluna(const RowCursor& row, int index)
{
    const QByteArrayView text = row.utf8(index);
    if (text.isNull()) return row.isNull(index) ? std::nullopt : fromVariant(row.value(index));
    // Too long for a slot's 24 bytes, so it is parsed each time and displaces nothing.
    if (text.size() > qsizetype(Guardada{}.texto.size())) return parseUtf8(text);
    for (const Guardada& g : guardadas_)
        if (g.tamanho == text.size() && std::equal(text.begin(), text.end(), g.texto.begin())) return g.hora;
    Guardada& g = guardadas_[proxima_];
    // Slots are reused in turn, 0, 1, 2, 3 and 0 again, so the oldest parsed text goes first,
    // however recently it was matched.
    proxima_ = (proxima_ + 1) % guardadas_.size();
    g.hora = parseUtf8(text);
    g.tamanho = text.size();
    std::copy(text.begin(), text.end(), g.texto.begin());
    return g.hora;
}

}  // namespace DbTime
