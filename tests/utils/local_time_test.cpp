#include "com_fuso.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/utils/date_time_utils.h"
#include "utilvano/utils/local_time.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <cstdlib>
#include <ctime>

namespace {

// Stored texts read back on the wall clock of the system's zone, on both sides of each
// daylight-saving change, agree with the C library's local time.
TEST(LocalTime, StoredTimesAcrossDaylightSavingAgreeWithTheCLibrary)
{
    struct Case {
        const char* zone;
        const char* text;
        int offsetMinutes;
    };
    const Case cases[] = {
        {"America/Sao_Paulo", "2018-11-03T23:59:59.000", -180},  // last minute before summer time (2018)
        {"America/Sao_Paulo", "2018-11-04T01:00:00.000", -120},
        {"America/Sao_Paulo", "2019-02-16T22:30:00.000", -120},  // the hour before the clocks went back
        {"America/Sao_Paulo", "2026-12-14T13:05:09.123", -180},  // no summer time any more
        {"America/Manaus", "2026-07-01T08:00:00.000", -240},
        {"Europe/Lisbon", "2026-03-29T00:59:59.000", 0},
        {"Europe/Lisbon", "2026-03-29T02:00:00.000", 60},
        {"Europe/Lisbon", "2026-10-25T00:30:00.000", 60},
        {"UTC", "2026-06-01T12:00:00.000", 0},
    };
    for (const Case& c : cases) {
        ComFuso zone(c.zone);
        const auto parsed = DateTimeUtils::parseIfNotNull(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed && parsed->isValid()) << c.zone << " " << c.text;
        EXPECT_EQ(parsed->offsetFromUtc(), c.offsetMinutes * 60) << c.zone << " " << c.text;
        EXPECT_EQ(parsed->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), QString::fromLatin1(c.text));
        // The same instant as a local QDateTime (mktime) gives.
        const QDateTime local(parsed->date(), parsed->time());
        EXPECT_EQ(parsed->toMSecsSinceEpoch(), local.toMSecsSinceEpoch()) << c.zone << " " << c.text;
        EXPECT_TRUE(LocalTime::isWallClock(*parsed));
        // A day later by the calendar keeps the wall-clock time through a change.
        EXPECT_EQ(parsed->addDays(1).time(), parsed->time()) << c.zone << " " << c.text;
    }
}

// Every wall-clock time of a few days around each change (and of days without one) is the very
// time Qt's zone constructor gives: same instant, zone, offset, daylight flag and text; a time in
// a gap is none. msecsAt gives each one's instant.
TEST(LocalTime, WallClockTimesAreTheZoneConstructorsOwnAroundEachChange)
{
    struct Window {
        const char* zone;
        QDate first;
        int days;
    };
    const Window windows[] = {
        {"America/Sao_Paulo", QDate(2018, 11, 2), 4},  // clocks forward at midnight
        {"America/Sao_Paulo", QDate(2019, 2, 15), 3},  // and back
        {"America/Sao_Paulo", QDate(2026, 12, 14), 2},
        {"Europe/Lisbon", QDate(2026, 3, 28), 3},
        {"Europe/Lisbon", QDate(2026, 10, 24), 3},
        {"Australia/Lord_Howe", QDate(2026, 4, 4), 3},  // a half-hour change
        {"UTC", QDate(2026, 6, 1), 2},
    };
    for (const Window& w : windows) {
        ComFuso zone(w.zone);
        QStringList differences;
        for (int day = 0; day < w.days; ++day) {
            const QDate date = w.first.addDays(day);
            for (int ms = 0; ms < 86400000; ms += 7 * 60000 + 13001) {
                const QTime time = QTime::fromMSecsSinceStartOfDay(ms);
                const QDateTime got = LocalTime::at(date, time);
                const QDateTime want(date, time, LocalTime::zone());
                // Qt gives a time in a gap as invalid, or moved out of it.
                const bool gap = !want.isValid() || want.date() != date || want.time() != time;
                const bool same = (gap ? !got.isValid()
                                       : got.isValid() && got == want && got.timeSpec() == want.timeSpec() &&
                                             got.timeZone() == want.timeZone() && got.offsetFromUtc() == want.offsetFromUtc() &&
                                             got.isDaylightTime() == want.isDaylightTime() &&
                                             got.toString(Qt::ISODateWithMs) == want.toString(Qt::ISODateWithMs)) &&
                                  // The instant found without building the time is that time's own.
                                  LocalTime::msecsAt(date, time) == got.toMSecsSinceEpoch();
                if (!same && differences.size() < 5)
                    differences << QStringLiteral("%1 %2: %3 / %4")
                                       .arg(date.toString(Qt::ISODate), time.toString(Qt::ISODateWithMs),
                                            got.toString(Qt::ISODateWithMs), want.toString(Qt::ISODateWithMs));
            }
        }
        EXPECT_TRUE(differences.isEmpty()) << w.zone << ": " << differences.join(QStringLiteral("; ")).toStdString();
    }
}

TEST(LocalTime, UtcAndOffsetTextsComeBackOnTheWallClock)
{
    ComFuso zone("America/Sao_Paulo");
    const auto summer = DateTimeUtils::parseIfNotNull(QStringLiteral("2019-01-10T15:00:00Z"));
    ASSERT_TRUE(summer);
    EXPECT_EQ(summer->time(), QTime(13, 0));
    EXPECT_EQ(DateTimeExtension::toNFeDateTime(*summer), QStringLiteral("2019-01-10T13:00:00-02:00"));
    const auto winter = DateTimeUtils::parseIfNotNull(QStringLiteral("2019-07-10T15:00:00+00:00"));
    ASSERT_TRUE(winter);
    EXPECT_EQ(DateTimeExtension::toNFeDateTime(*winter), QStringLiteral("2019-07-10T12:00:00-03:00"));
}

// A wall-clock time in a spring-forward gap never existed: it reads as an invalid time, as a
// local QDateTime is, and the fiscal text refuses it.
// A scope keeps the zone it started with (its daylight saving still applied per instant), even
// when TZ changes meanwhile; once it ends the new zone is taken at once.
TEST(LocalTime, AScopeReadsEveryTimeAgainstTheZoneItStartedWith)
{
    ComFuso paulo("America/Sao_Paulo");
    {
        const LocalTime::ZoneScope scope;
        const LocalTime::ZoneScope nested;
        ComFuso lisbon("Europe/Lisbon");
        EXPECT_EQ(LocalTime::at(QDate(2018, 11, 3), QTime(12, 0)).offsetFromUtc(), -3 * 3600);
        EXPECT_EQ(LocalTime::at(QDate(2018, 11, 5), QTime(12, 0)).offsetFromUtc(), -2 * 3600);
    }
    EXPECT_EQ(LocalTime::at(QDate(2026, 1, 5), QTime(12, 0)).offsetFromUtc(), -3 * 3600);
    ComFuso lisbon("Europe/Lisbon");
    EXPECT_EQ(LocalTime::at(QDate(2026, 7, 5), QTime(12, 0)).offsetFromUtc(), 3600);
}

// The clock's reading is the C library's local time; one reused within its millisecond still
// follows a change of TZ made meanwhile.
TEST(LocalTime, NowIsTheLocalClockOfTheZoneInForce)
{
    // The wall clock read as if it were UTC, against the UTC clock moved by the zone's offset.
    const auto desvioMs = [](const QDateTime& agora, const QDateTime& utc, int offsetHoras) {
        return QDateTime(agora.date(), agora.time(), Qt::UTC).msecsTo(utc.addSecs(offsetHoras * 3600));
    };
    for (int vez = 0; vez < 2; ++vez) {
        {
            ComFuso zone("America/Sao_Paulo");
            const QDateTime utc = QDateTime::currentDateTimeUtc();
            const QDateTime agora = LocalTime::now();
            EXPECT_EQ(agora.timeSpec(), Qt::LocalTime);
            EXPECT_LE(std::abs(desvioMs(agora, utc, -3)), 1000);
        }
        ComFuso zone("Asia/Tokyo");
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        EXPECT_LE(std::abs(desvioMs(LocalTime::now(), utc, 9)), 1000);
    }
}

TEST(LocalTime, ATimeInTheGapIsNoTime)
{
    ComFuso zone("America/Sao_Paulo");
    const auto gap = DateTimeUtils::parseIfNotNull(QStringLiteral("2018-11-04T00:30:00"));
    ASSERT_TRUE(gap.has_value());
    EXPECT_FALSE(gap->isValid());
}

}  // namespace
