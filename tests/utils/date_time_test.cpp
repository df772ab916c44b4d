/*
 * Checks how stored date texts become local times, and how times become display text, fiscal
 * document text and elapsed-time phrases. Fixed times are compared with literal texts, and some
 * loops sweep many times to compare two ways of writing or reading them. Local results depend on
 * the machine's time zone, so the expectations are built from local fields, instants or explicit
 * offsets. One test changes the TZ variable of the whole process and has to put it back before it
 * ends.
 */
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/utils/date_time_utils.h"
#include "utilvano/utils/local_time.h"
#include "utilvano/exceptions/utilvano_exception.h"

#include <ctime>

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <stdexcept>

using namespace DateTimeExtension;

namespace {

// Given no time spec, QDateTime takes these fields as local time in the system's zone, so the
// expected values follow whatever zone the tests run in.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TEST(ParseIfNotNull, readsStoredLocalTimestamps)
{
    // The fraction is read as a decimal part of a second, not as a count of milliseconds: .5 is
    // 500 ms and ,25 is 250 ms. Of the six digits in .123456, 123 ms remain. A missing time means
    // midnight, and missing seconds mean zero.
    const std::pair<QString, QDateTime> cases[] = {
        {"2026-12-14T13:05:09.123", local(2026, 12, 14, 13, 5, 9, 123)},
        {"2026-12-14 13:05:09", local(2026, 12, 14, 13, 5, 9)},  // SQLite's CURRENT_TIMESTAMP layout
        {"2026-12-14T13:05:09.123456", local(2026, 12, 14, 13, 5, 9, 123)},
        {"2026-12-14T13:05:09.5", local(2026, 12, 14, 13, 5, 9, 500)},
        {"2026-12-14T13:05:09,25", local(2026, 12, 14, 13, 5, 9, 250)},
        {"2026-12-14T13:05", local(2026, 12, 14, 13, 5)},
        {"2026-12-14", local(2026, 12, 14)},
        {"2024-02-29T23:59:59.999", local(2024, 2, 29, 23, 59, 59, 999)},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = DateTimeUtils::parseIfNotNull(text);
        ASSERT_TRUE(parsed.has_value()) << text.toStdString();
        EXPECT_TRUE(LocalTime::isWallClock(*parsed)) << text.toStdString();
        EXPECT_EQ(parsed->date(), expected.date()) << text.toStdString();
        EXPECT_EQ(parsed->time(), expected.time()) << text.toStdString();
    }
}

TEST(ParseIfNotNull, zoneDesignatorsGiveTheSameInstantInLocalTime)
{
    // Each text below names this one instant: 13:05:09 at -03:00 is 16:05:09 UTC, and so is
    // 21:35:09 at +05:30.
    const QDateTime utc(QDate(2026, 12, 14), QTime(16, 5, 9), Qt::UTC);
    for (const QString text : {"2026-12-14T16:05:09Z", "2026-12-14T16:05:09z", "2026-12-14T13:05:09-03:00",
                               "2026-12-14T13:05:09-0300", "2026-12-14T13:05:09 -03", "2026-12-14T21:35:09+05:30",
                               "2026-12-14 16:05:09.000Z"}) {
        const auto parsed = DateTimeUtils::parseIfNotNull(text);
        ASSERT_TRUE(parsed.has_value()) << text.toStdString();
        // Compared as instants because the parsed value carries local fields, which differ from
        // zone to zone.
        EXPECT_EQ(parsed->toMSecsSinceEpoch(), utc.toMSecsSinceEpoch()) << text.toStdString();
        EXPECT_TRUE(LocalTime::isWallClock(*parsed)) << text.toStdString();
    }
}

TEST(ParseIfNotNull, blankIsNothingAndGarbageThrows)
{
    // Spaces alone count as blank, yet a space before or after a real date makes it throw in the
    // list below.
    for (const QString& blank : {QString(), QString(""), QString("   ")})
        EXPECT_FALSE(DateTimeUtils::parseIfNotNull(blank).has_value());
    for (const QString bad : {"14/12/2026", "2026-13-01", "2026-02-30", "2026-12-14T25:00:00", "2026-12-14T13:60",
                              "2026-12-14T13:05:09.", "2026-12-14X13:05", "2026-12-14T13", "2026-12-14T13:05:09+3",
                              "2026-12-14T13:05:09Zjunk", " 2026-12-14", "2026-12-14 ", "26-12-14", "abc"})
        EXPECT_THROW(DateTimeUtils::parseIfNotNull(bad), std::invalid_argument) << bad.toStdString();
}

TEST(ParseIfNotNull, readsBackWhatToStringWrites)
{
    QDateTime t = local(2026, 1, 1, 0, 0, 0, 7);
    // Each step adds a day, 1 h 1 min 1 s and 13 ms, so 400 steps cover more than a year while
    // every field down to the millisecond keeps changing.
    for (int i = 0; i < 400; ++i, t = t.addSecs(86400 + 3661).addMSecs(13)) {
        const QString stored = t.toString(Qt::ISODateWithMs);
        const auto parsed = DateTimeUtils::parseIfNotNull(stored);
        ASSERT_TRUE(parsed.has_value()) << stored.toStdString();
        ASSERT_EQ(*parsed, t) << stored.toStdString();
    }
}

TEST(DateTimeFormats, matchPtBrPatterns)
{
    const QDateTime t = local(2026, 12, 14, 13, 5, 9);
    EXPECT_EQ(formatted(t), "14/12/2026 13:05");
    EXPECT_EQ(formattedOnlyDate(t), "14/12/2026");
    EXPECT_EQ(formattedOnlyShortDate(t), "14/12/26");
    EXPECT_EQ(formattedOnlyShortDateTime(t), "14/12/26 13:05");
    EXPECT_EQ(formattedOnlyDate(local(2005, 1, 2)), "02/01/2005");
    EXPECT_EQ(formattedOnlyShortDate(local(2000, 1, 2)), "02/01/00");

    // Agrees with the locale's own pattern formatting over a whole year of times.
    const QLocale ptBr(QLocale::Portuguese, QLocale::Brazil);
    QDateTime d = local(2025, 12, 31, 23, 59);
    // The extra 37 minutes shift the time of day at each step: 23:59 is followed by 00:36, and the
    // sweep passes through all hours as well as all months.
    for (int i = 0; i < 370; ++i, d = d.addSecs(86400 + 37 * 60)) {
        ASSERT_EQ(formatted(d), ptBr.toString(d, u"dd/MM/yyyy HH:mm"));
        ASSERT_EQ(formattedOnlyShortDateTime(d), ptBr.toString(d, u"dd/MM/yy HH:mm"));
    }
}

TEST(DateTimeFormats, weekdayDescriptionsFromMonday)
{
    const char* shortNames[] = {"Seg", "Ter", "Qua", "Qui", "Sex", "Sáb", "Dom"};
    const char* longNames[] = {"Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira",
                               "Sexta-feira",   "Sábado",      "Domingo"};
    // 14 December 2026 is a Monday, matching index 0 of both name tables. Noon keeps the days
    // clear of clock changes around midnight.
    const QDateTime monday = local(2026, 12, 14, 12);
    // Two weeks, so that the step from Sunday back to Monday is checked as well.
    for (int i = 0; i < 14; ++i) {
        const QDateTime day = monday.addDays(i);
        EXPECT_EQ(shortWeekdayDescription(day), QString::fromUtf8(shortNames[i % 7]));
        EXPECT_EQ(longWeekdayDescription(day), QString::fromUtf8(longNames[i % 7]));
    }
}

TEST(ToNFeDateTime, localTimeWithItsUtcOffset)
{
    const QDate date(2026, 12, 14);
    // The 870 ms must be dropped, not rounded: the texts built from this time keep 09 seconds
    // instead of moving to 10.
    const QTime time(13, 5, 9, 870);
    const std::pair<QDateTime, QString> cases[] = {
        {QDateTime(date, time, Qt::OffsetFromUTC, -3 * 3600), "2026-12-14T13:05:09-03:00"},
        {QDateTime(date, time, Qt::UTC), "2026-12-14T13:05:09+00:00"},
        {QDateTime(date, time, Qt::OffsetFromUTC, -4 * 3600), "2026-12-14T13:05:09-04:00"},
        {QDateTime(date, time, Qt::OffsetFromUTC, 5 * 3600 + 1800), "2026-12-14T13:05:09+05:30"},
        {QDateTime(date, time, Qt::OffsetFromUTC, -(3 * 3600 + 1800)), "2026-12-14T13:05:09-03:30"},
        {QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, 14 * 3600), "2026-01-02T03:04:05+14:00"},
    };
    for (const auto& [dt, expected] : cases) EXPECT_EQ(toNFeDateTime(dt), expected);

    const QDateTime here = local(2026, 12, 14, 13, 5, 9);
    const int offset = here.offsetFromUtc();
    // The sign is written once and the digits come from the absolute offset. For -12600 s that
    // gives '-', 12600 / 3600 = 3 and 1800 / 60 = 30, so "-03:30".
    const QString zone = QStringLiteral("%1%2:%3")
                             .arg(offset < 0 ? '-' : '+')
                             .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(toNFeDateTime(here), "2026-12-14T13:05:09" + zone);
}

TEST(ToNFeDateTime, refusesANullOrNonexistentTime)
{
    const QByteArray oldTz = qgetenv("TZ");
    // qgetenv gives an empty array both for an unset and for an empty TZ, so whether it was set is
    // kept apart for the restore.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // Makes the C library take up the new TZ before the times below are built.
    tzset();
    const QDateTime gap(QDate(2018, 11, 4), QTime(0, 30));  // clocks went from 00:00 to 01:00
    // A null date-time, a time inside the gap and a null date with a good time must all be refused
    // with the same message.
    const QDateTime inputs[] = {QDateTime(), gap, QDateTime(QDate(), QTime(10, 0))};
    for (const QDateTime& dt : inputs) {
        try {
            const QString text = toNFeDateTime(dt);
            // Reached only when toNFeDateTime returns instead of throwing.
            ADD_FAILURE() << "printed " << text.toStdString();
        } catch (const utilvano::ArgumentException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Data e hora inválida para o documento fiscal."));
        }
    }
    // The hour after the gap exists and carries summer time.
    EXPECT_EQ(toNFeDateTime(QDateTime(QDate(2018, 11, 4), QTime(1, 0))), QStringLiteral("2018-11-04T01:00:00-02:00"));
    // TZ belongs to the whole process, so leaving it changed would move later tests to another
    // zone. The checks above are EXPECT, not ASSERT, so a failed one still gets here.
    if (hadTz) qputenv("TZ", oldTz);
    else qunsetenv("TZ");
    tzset();
}

TEST(ElapsedTime, largestWholeUnit)
{
    const QDateTime now = local(2026, 12, 14, 13, 0, 0);
    // The first number says how many milliseconds before now the event lies; a negative one puts
    // it ahead. Units are cut, not rounded: 90 minutes give 1 hora. From a whole second ahead the
    // text is empty.
    const std::pair<qint64, QString> cases[] = {
        {0, "0 segundo"},
        {999, "0 segundo"},
        {1000, "1 segundo"},
        {2000, "2 segundos"},
        {59'999, "59 segundos"},
        {60'000, "1 minuto"},
        {3'599'000, "59 minutos"},
        {90 * 60'000, "1 hora"},
        {23 * 3'600'000 + 59 * 60'000, "23 horas"},
        {86'400'000, "1 dia"},
        {3 * 86'400'000 + 5, "3 dias"},
        {-500, "0 segundo"},  // cut toward zero: not yet a whole second ahead
        {-1000, ""},
        {-60'000, ""},
    };
    for (const auto& [agoMs, expected] : cases)
        EXPECT_EQ(elapsedTimeDisplay(now.addMSecs(-agoMs), now), expected) << agoMs;
}

TEST(ElapsedTime, measuresUntilNow)
{
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-5000);
    const auto elapsed = elapsedTime(before).count();
    // The clock moves on between the two readings, so the result may exceed 5000 ms; the upper
    // bound leaves a minute for a slow run.
    EXPECT_GE(elapsed, 5000);
    EXPECT_LT(elapsed, 65'000);
    EXPECT_EQ(elapsedTimeDisplay(QDateTime::currentDateTime().addSecs(-3 * 86400)), "3 dias");
}

}  // namespace
