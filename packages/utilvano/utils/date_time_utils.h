#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class DateTimeUtils {
public:
    // Reads a stored date or date-time as local time: "yyyy-MM-dd", then "T" or a blank (SQLite
    // writes one), "HH:mm[:ss[.fraction]]" and an optional "Z" or "+HH:MM" that makes it universal
    // time. Nothing for a blank text; std::invalid_argument for anything else. The fraction is
    // kept to the millisecond. The result is in the system's time zone (LocalTime), which is
    // the local wall clock without a call into the C library per value.
    static std::optional<QDateTime> parseIfNotNull(const QString& text);
};
