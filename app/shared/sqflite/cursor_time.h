#pragma once

#include <optional>

#include <QDateTime>

class RowCursor;

namespace DbTime {

// The time of a cursor's column as fromVariant(row.value(index)) reads it, from the stored bytes.
std::optional<QDateTime> fromCursor(const RowCursor& row, int index);

}  // namespace DbTime
