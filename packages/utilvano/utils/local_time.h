#pragma once

#include <QDateTime>
#include <QTimeZone>

// Wall-clock times of the system's time zone without the C library: building a local QDateTime
// calls mktime, which re-reads the zone file on every call when TZ is unset. The zone is read
// once per thread and again when TZ changes or a minute has passed (the user may change the
// system's zone while the application runs); its rules carry the daylight-saving changes.
namespace LocalTime {

QTimeZone zone();
// QDateTime::currentDateTime(), local time. Within one millisecond the last value comes back
// without asking the C library again: each local time costs it a look at the zone file, and a
// save stamps thousands of rows.
QDateTime now();
// `time` on `date` as the system's wall clock shows it. In a daylight-saving gap the time does
// not exist and the result is invalid, as a local QDateTime is.
QDateTime at(QDate date, QTime time);
// at(date, time).toMSecsSinceEpoch(), without building the zoned time on a day the zone changes
// nothing: long lists kept as wall-clock times are ordered by the instants they name.
qint64 msecsAt(QDate date, QTime time);
// The same instant on the system's wall clock.
QDateTime from(const QDateTime& other);
// Whether `dateTime` already shows the system's wall clock (local, or in the system's zone).
bool isWallClock(const QDateTime& dateTime);

// While one lives on a thread, that thread's conversions use the zone as it was when the first
// one was made, without looking at TZ and the clock on each call: the many stored times of one
// query's rows. The zone's own rules still give each instant its offset, daylight saving included.
class ZoneScope {
public:
    ZoneScope();
    ~ZoneScope();
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;
};

}  // namespace LocalTime
