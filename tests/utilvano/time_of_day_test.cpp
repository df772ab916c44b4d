/*
 * Pins down how a time text with an optional offset is read, completed and written back, and how
 * times with seconds compare and hash. The parameterised cases send a text through parsing and
 * then formatting. Tests that depend on the machine's zone hold a scoped guard over a process-wide
 * environment variable, so they must not run beside other threads that read the zone.
 */
#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/utils/time_of_day.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <QTime>

#include <ctime>

using namespace utilvano;

namespace {

// Runs the test body on a machine clock set to `zone`, and puts the previous zone back.
class MachineTimeZone {
public:
    // Members initialise in declaration order before the body runs, so both record the environment
    // before it is overwritten.
    explicit MachineTimeZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
    {
        // The C library works from the zone it last parsed, so tzset has to follow the change,
        // here and in the destructor.
        qputenv("TZ", zone);
        tzset();
    }
    ~MachineTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // Separates an unset variable from one set to an empty text; qgetenv returns an empty array
    // for both.
    bool m_had;
    QByteArray m_previous;
};

struct ParseCase {
    QString text;
    int hour;
    int minute;
    // Signed whole hours. The minutes of an offset are dropped, so "+05:30" gives 5 and is written
    // back as "+05:00".
    int timeZone;
    QString written;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text.toStdString(); }

class TimeStrings : public testing::TestWithParam<ParseCase> {};

TEST_P(TimeStrings, ReadAndWriteBack)
{
    MachineTimeZone zone("UTC-05:00");  // far from every offset below
    const auto value = TimeOfDayWithTimeZone::fromTimeString(GetParam().text);
    EXPECT_EQ(value.hour, GetParam().hour);
    EXPECT_EQ(value.minute, GetParam().minute);
    EXPECT_EQ(value.timeZone, GetParam().timeZone);
    EXPECT_EQ(value.toString(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(TimeOfDay, TimeStrings,
    testing::Values(ParseCase{"08:30-03:00", 8, 30, -3, "08:30-03:00"},
                    ParseCase{"08:30:00-03:00", 8, 30, -3, "08:30-03:00"},
                    ParseCase{"18:00+05:30", 18, 0, 5, "18:00+05:00"},
                    ParseCase{"23:59+00:00", 23, 59, 0, "23:59+00:00"},
                    ParseCase{"07:05-10:00", 7, 5, -10, "07:05-10:00"},
                    ParseCase{"00:00+14:00", 0, 0, 14, "00:00+14:00"}));

TEST(TimeOfDay, WithoutSignTakesTheMachineOffset)
{
    {
        MachineTimeZone zone("UTC+03:00");  // POSIX: three hours west of Greenwich
        ASSERT_EQ(TimeOfDayWithTimeZone::localTimeZone(), -3);
        EXPECT_EQ(TimeOfDayWithTimeZone::fromTimeString("09:00").timeZone, -3);
        EXPECT_EQ(TimeOfDayWithTimeZone(9, 0).timeZone, -3);
        EXPECT_EQ(TimeOfDayWithTimeZone::fromTimeOfDay(QTime(9, 15)), TimeOfDayWithTimeZone(9, 15, -3));
        // A stored value keeps its own offset.
        EXPECT_EQ(TimeOfDayWithTimeZone::fromTimeString("09:00+02:00").timeZone, 2);
    }
    {
        MachineTimeZone zone("IST-05:30");  // whole hours, truncated
        EXPECT_EQ(TimeOfDayWithTimeZone(9, 0).timeZone, 5);
        EXPECT_EQ(TimeOfDayWithTimeZone(9, 0).toString(), "09:00+05:00");
    }
}

TEST(TimeOfDay, RefusesMalformedTexts)
{
    // The offset has a range too: +14:00 is accepted above, while -15:00 is refused here.
    for (const char* text : {"", "0830", "08", "aa:30-03:00", "08:bb", "08:30-xx:00", "08:30-", "+08:30", "24:00",
                             "12:60", " 8:30", "08:30-15:00", "8:3o"}) {
        EXPECT_THROW(TimeOfDayWithTimeZone::fromTimeString(QString::fromLatin1(text)), FormatException) << text;
    }
}

TEST(TimeOfDay, WithSecondEqualityHashAndText)
{
    const TimeOfDayWithSecond end(23, 59, 59);
    EXPECT_EQ(end, TimeOfDayWithSecond(23, 59, 59));
    EXPECT_EQ(qHash(end), qHash(TimeOfDayWithSecond(23, 59, 59)));
    EXPECT_NE(end, TimeOfDayWithSecond(23, 59, 58));
    EXPECT_NE(end, TimeOfDayWithSecond(23, 58, 59));
    // The repeated 23:59:59 collapses only if equality and qHash agree, leaving two entries.
    const QSet<TimeOfDayWithSecond> set{end, TimeOfDayWithSecond(23, 59, 59), TimeOfDayWithSecond(0, 0, 0)};
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(TimeOfDayWithSecond(7, 5, 9).toString(), "TimeOfDayWithSecond(07:05:09)");
    EXPECT_EQ(end.toString(), "TimeOfDayWithSecond(23:59:59)");
}

}  // namespace
