#pragma once

#include <optional>

#include <QDateTime>

class RowCursor;

namespace DbTime {

// The time of a cursor's column as fromVariant(row.value(index)) reads it, from the stored bytes.
std::optional<QDateTime> fromCursor(const RowCursor& row, int index);
// The same time as the system's wall clock shows it, without building the zoned time (for long
// lists that show a time but need no instant); false for NULL or an unreadable text.
bool wallClockFromCursor(const RowCursor& row, int index, QDate& date, QTime& time);

}  // namespace DbTime
