#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

// Screen, receipt and fiscal texts of a date-time, each in the date-time's own zone.
namespace DateTimeExtension {

// now - dateTime.
std::chrono::milliseconds elapsedTime(const QDateTime& dateTime);
// "3 dias", "1 hora", "59 segundos", ...; empty for a moment in the future.
QString elapsedTimeDisplay(const QDateTime& dateTime);
QString elapsedTimeDisplay(const QDateTime& dateTime, const QDateTime& now);
QString shortWeekdayDescription(const QDateTime& dateTime);
QString longWeekdayDescription(const QDateTime& dateTime);
// "14/12/2026 13:05".
QString formatted(const QDateTime& dateTime);
// "14/12/2026".
QString formattedOnlyDate(const QDateTime& dateTime);
// "14/12/26".
QString formattedOnlyShortDate(const QDateTime& dateTime);
// "14/12/26 13:05".
QString formattedOnlyShortDateTime(const QDateTime& dateTime);
// "2026-12-14T13:05:09-03:00"; utilvano::ArgumentException for a null or nonexistent time.
QString toNFeDateTime(const QDateTime& dateTime);

}  // namespace DateTimeExtension
