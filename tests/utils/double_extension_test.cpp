/*
 * Checks rounding, truncation, decimal counting and Brazilian number formatting of doubles. Tables
 * pair an input with its expected result, chosen around the points where binary doubles and typed
 * decimals disagree, where a carry adds a digit group, and where a negative value rounds to zero.
 * The last tests tie functions together: money text is read back as cents, and the digits appended
 * straight to a byte array must equal those of the money text.
 */
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/double_append.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <cmath>
#include <limits>

using namespace DoubleExtension;

namespace {

// Qt strings compare by code point, so an ordinary space in an expected text would not match this
// one.
const QString nbsp(QChar(0x00A0));

// A negative places value rounds to the left of the point: 1250 at -2 gives 1300.
struct RoundCase {
    double value;
    int places;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundCase. Without it, a failing case would be shown as raw bytes.
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value << " @" << c.places; }

// Empty on purpose: it only hands one RoundCase at a time to TEST_P through GetParam.
class ToRound : public ::testing::TestWithParam<RoundCase> {};

TEST_P(ToRound, roundsHalvesAwayFromZeroOnTheTypedDecimal)
{
    const RoundCase& c = GetParam();
    // Allows a difference of a few units in the last place, because results such as 1.01 have no
    // exact binary form.
    EXPECT_DOUBLE_EQ(toRound(c.value, c.places), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToRound,
                         ::testing::Values(
                             // halves
                             RoundCase{2.5, 0, 3.0}, RoundCase{-2.5, 0, -3.0}, RoundCase{0.5, 0, 1.0},
                             RoundCase{1.2345, 2, 1.23}, RoundCase{1.235, 2, 1.24},
                             // binary doubles just below the half the user typed
                             RoundCase{2.675, 2, 2.68}, RoundCase{-2.675, 2, -2.68}, RoundCase{1.005, 2, 1.01},
                             RoundCase{0.285, 2, 0.29}, RoundCase{1.015, 2, 1.02}, RoundCase{10.075, 2, 10.08},
                             RoundCase{8.345, 2, 8.35}, RoundCase{1.0005, 3, 1.001},
                             RoundCase{0.1 + 0.2 + 0.045, 2, 0.35},  // 0.34500000000000003
                             RoundCase{3 * 1.115, 2, 3.35},          // 3.3449999999999998
                             // clearly below a half stays down, even with many nines
                             RoundCase{1.00499999, 2, 1.0}, RoundCase{2.67499999999, 2, 2.67},
                             RoundCase{1.004, 2, 1.0},
                             // no fraction to round, large values, negative places
                             RoundCase{123456789012.0, 2, 123456789012.0}, RoundCase{1e300, 2, 1e300},
                             RoundCase{1250.0, -2, 1300.0}, RoundCase{-1249.0, -2, -1200.0},
                             RoundCase{0.0, 2, 0.0}, RoundCase{-0.004, 2, 0.0}));

TEST(ToRound, negativeResultOfZeroIsPositiveZero)
{
    // The sign bit is tested directly because -0.0 == 0.0 is true, so the table above would accept
    // a negative zero.
    EXPECT_FALSE(std::signbit(toRound(-0.004, 2)));
}

// Has no places field because evenRound takes only the value and works on cents.
struct EvenCase {
    double value;
    double expected;
};

TEST(EvenRound, exactHalvesOfACentGoToTheEvenCent)
{
    // A half is judged on the decimal, then goes to the even cent: 0.145 is 14.5 cents and becomes
    // 14, 0.135 is 13.5 and also becomes 14. 0.126 is no half, so it rounds to the nearest cent,
    // 0.13.
    const EvenCase cases[] = {
        {0.125, 0.12},  {0.135, 0.14},  {0.126, 0.13},   {0.145, 0.14},     {2.675, 2.68},
        {-0.025, -0.02}, {-0.035, -0.04}, {-0.126, -0.13}, {1.0, 1.0},       {0.0, 0.0},
        {10.005, 10.0}, {10.015, 10.02}, {0.1 + 0.2, 0.3}, {1234.5678, 1234.57},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(evenRound(c.value), c.expected) << c.value;
    // NaN comes back as zero, so it does not spread into later sums.
    EXPECT_EQ(evenRound(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(TruncateFractionalDigits, cutsTowardZeroWithoutTolerance)
{
    // Cutting goes toward zero, not down: -1.999 gives -1.99, not -2.00. With places at -2, 1299
    // is cut to whole hundreds, 1200.
    const RoundCase cases[] = {
        {1.15, 2, 1.14},  // 1.15 * 100 is 114.99999999999999
        {1.999, 2, 1.99}, {-1.999, 2, -1.99}, {3.7, 0, 3.0}, {-3.7, 0, -3.0}, {1.25, 1, 1.2}, {1299.0, -2, 1200.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(truncateFractionalDigits(c.value, c.places), c.expected) << c.value;
}

TEST(GetQtdDecimals, countsDecimalsOfTheShortestText)
{
    // The count is taken from the shortest text that reads back as the same double, so arithmetic
    // residue counts too: 0.1 + 0.2 is 0.30000000000000004, which has 17 decimals.
    const std::pair<double, int> cases[] = {
        {1.5, 1},     {2.05, 2},    {10.0, 0},   {0.0, 0},      {-3.125, 3}, {0.1 + 0.2, 17},
        {1e20, 0},    {123.456, 3}, {1e-6, 6},   // still fixed notation: 0.000001
        {1.5e-7, 4},  // "1.5e-7": four characters after the point
        {1e-7, 0},    // "1e-7": no point
        {1.5e30, 4},  // "1.5e+30" less its final 0
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(getQtdDecimals(value), expected) << value;
}

struct FormatCase {
    double value;
    QString expected;
};

TEST(Money, pt_BRCurrencyWithNoBreakSpace)
{
    // Rounding comes before grouping and before the sign is chosen: 999.999 carries into a new
    // group as 1.000,00, and -9876543.215 is a half that moves away from zero to ,22.
    const FormatCase cases[] = {
        {1234.5, "R$" + nbsp + "1.234,50"},
        {-1.0, "-R$" + nbsp + "1,00"},
        {0.0, "R$" + nbsp + "0,00"},
        {-0.001, "R$" + nbsp + "0,00"},  // rounds to zero: no sign
        {-0.0, "R$" + nbsp + "0,00"},
        {0.005, "R$" + nbsp + "0,01"},
        {2.675, "R$" + nbsp + "2,68"},
        {999.999, "R$" + nbsp + "1.000,00"},
        {100.0, "R$" + nbsp + "100,00"},
        {1000.0, "R$" + nbsp + "1.000,00"},
        {123456789.12, "R$" + nbsp + "123.456.789,12"},
        {-9876543.215, "-R$" + nbsp + "9.876.543,22"},
        {1e15, "R$" + nbsp + "1.000.000.000.000.000,00"},  // past the integer fast path
        {12345678901234.56, "R$" + nbsp + "12.345.678.901.234,56"},
    };
    for (const auto& c : cases) EXPECT_EQ(money(c.value), c.expected) << c.value;
}

TEST(Money, withoutSymbolKeepsSignAndNoBreakSpaceForNegatives)
{
    // Without the symbol, a negative amount still has the no-break space after its minus, while a
    // positive one starts with its first digit.
    const FormatCase cases[] = {
        {0.0, "0,00"},
        {1234.5, "1.234,50"},
        {-1234.5, "-" + nbsp + "1.234,50"},
        {-0.004, "0,00"},
    };
    for (const auto& c : cases) EXPECT_EQ(moneyWithoutSymbol(c.value), c.expected) << c.value;
}

TEST(NumberFormat, groupsAndRoundsToThePlaces)
{
    // Negative places act as 0 here, unlike in toRound: 1234.567 at -1 gives 1.235 and is not
    // rounded to tens.
    const struct {
        double value;
        int places;
        QString expected;
    } cases[] = {
        {1234.567, 2, "1.234,57"}, {1234.567, 0, "1.235"}, {1234.567, -1, "1.235"}, {0.5, 0, "1"},
        {-0.5, 0, "-1"},           {-0.4, 0, "0"},         {1.5, 3, "1,500"},       {999999.9999, 3, "1.000.000,000"},
        {12.0, 1, "12,0"},         {1.0005, 3, "1,001"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberFormat(c.value, c.places), c.expected) << c.value << " @" << c.places;
}

TEST(Percent, readsTheNumberAsAPercentage)
{
    // The value is not multiplied by 100: 12.5 means 12,50%, not 1.250,00%.
    const FormatCase cases[] = {
        {0.0, "0,00%"}, {100.0, "100,00%"}, {12.5, "12,50%"}, {-3.333, "-3,33%"}, {1234.5, "1.234,50%"},
    };
    for (const auto& c : cases) EXPECT_EQ(percent(c.value), c.expected) << c.value;
}

TEST(Formatted, upToThreeDecimalsWithoutTrailingZeros)
{
    // Rounding to three decimals comes first and zeros are stripped after: 1.0004 becomes 1,000
    // and then 1, and 1.9999 becomes 2.
    const FormatCase cases[] = {
        {1234.5, "1.234,5"},   {999999999999.0, "999.999.999.999"}, {0.0, "0"},        {1.2345, "1,235"},
        {1.0004, "1"},         {-1.05, "-1,05"},                   {0.001, "0,001"},   {1.9999, "2"},
        {12345.678, "12.345,678"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatted(c.value), c.expected) << c.value;
}

TEST(Formatted, nonFiniteValuesAreNamedNotCrashed)
{
    EXPECT_EQ(formatted(std::numeric_limits<double>::quiet_NaN()), "NaN");
    // Infinity keeps the sign and the currency symbol, with U+221E in place of the digits.
    EXPECT_EQ(money(-std::numeric_limits<double>::infinity()), "-R$" + nbsp + QChar(0x221E));
}

// Every amount of cents, read back from its money text, is the cents it came from.
TEST(Money, roundTripsEveryCentUpTo100000)
{
    // The step of 7 shares no factor with 100, so each pair of cent digits from 00 to 99 turns up
    // during the sweep.
    for (int cents = 0; cents <= 10'000'000; cents += 7) {
        const double amount = cents / 100.0;
        const QString text = moneyWithoutSymbol(amount);
        QString digits = text;
        // With both separators gone the text is the amount in cents: 1.234,50 becomes 123450.
        digits.remove(QLatin1Char('.')).remove(QLatin1Char(','));
        ASSERT_EQ(digits.toLongLong(), cents) << text.toStdString();
    }
}

// The fixed-width scale files carry the digits of the money text; the shortcut must give exactly
// those, near halves, for huge and negative amounts and for the non-finite ones too.
TEST(Money, digitsAloneMatchTheMoneyText)
{
    const double values[] = {0.0,    0.99,    0.995,   0.005,    1.005,  23.9,   9.5,  1234.5, -1234.5, 99999.999,
                             1e13,   9.1e13,  1e16,    1e300,    -0.004, 0.125,  2.675, 1.115, 1e-9,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double v : values) {
        // The expected bytes are the money text with all but its digits left out, so -1234.5 gives
        // 123450 without a sign.
        QByteArray esperado;
        for (const QChar c : moneyWithoutSymbol(v))
            if (c.isDigit()) esperado += char(c.unicode());
        // The leading x shows that the digits are added after what the array already holds instead
        // of replacing it.
        QByteArray d("x");
        appendMoneyDigits(d, v);
        EXPECT_EQ(d, "x" + esperado) << v;
    }
    for (int cents = 0; cents <= 2'000'000; cents += 13) {
        QByteArray d;
        appendMoneyDigits(d, cents / 100.0);
        ASSERT_EQ(d.toLongLong(), cents);
        // Small amounts keep their leading zeros: 13 cents is 0,13 as text and so 013 here, which
        // the numeric comparison alone would not notice.
        ASSERT_GE(d.size(), 3);
    }
}

}  // namespace
