#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>

class RowCursor;

namespace DbTime {

// The time of a cursor's column as fromVariant(row.value(index)) reads it, from the stored bytes.
std::optional<QDateTime> fromCursor(const RowCursor& row, int index);
// The same time as the system's wall clock shows it, without building the zoned time (for long
// lists that show a time but need no instant); false for NULL or an unreadable text.
bool wallClockFromCursor(const RowCursor& row, int index, QDate& date, QTime& time);
// The same for the stored form alone ("yyyy-MM-ddTHH:mm:ss.zzz", as toText writes it), whose
// wall clock gives back through LocalTime::at the very time fromCursor reads. False, leaving
// `date` and `time` alone, for NULL and any other form: those are read whole (a text with an
// offset may name the second pass of a repeated hour, which no wall clock does).
bool storedWallClockFromCursor(const RowCursor& row, int index, QDate& date, QTime& time);

// The times of one query's rows, each stored text read once: the rows a save or a
// synchronisation wrote together carry the same stamps. For one read only; not shared.
class CacheHoras {
public:
    // What parseUtf8 makes of `texto`.
    std::optional<QDateTime> texto(QByteArrayView texto);
    // What fromCursor reads.
    std::optional<QDateTime> coluna(const RowCursor& row, int index);

private:
    QHash<QByteArray, std::optional<QDateTime>> horas_;
    // The last text asked for, kept in place: a record and its children saved together come
    // one row after another with the same stamp, which then costs no hashing.
    std::array<char, 32> ultimo_{};
    qsizetype tamanhoUltimo_ = -1;
    std::optional<QDateTime> horaUltima_;
};

// The times of one read's rows, a text equal to one of the last few read giving the time made
// for it: a sale finished or changed in the moment it was made carries one stamp in two columns,
// and each zoned time costs Qt a reading of the zone's rules. No table, unlike CacheHoras: over a
// list whose times are nearly all apart, keeping every text costs more than it saves. For one
// read only; not shared.
class HorasRecentes {
public:
    // What fromCursor reads.
    std::optional<QDateTime> coluna(const RowCursor& row, int index);

private:
    struct Guardada {
        std::array<char, 24> texto{};  // the stored form and SQLite's own fit
        qsizetype tamanho = -1;
        std::optional<QDateTime> hora;
    };
    std::array<Guardada, 4> guardadas_;  // a row's own time columns
    size_t proxima_ = 0;
};

}  // namespace DbTime
