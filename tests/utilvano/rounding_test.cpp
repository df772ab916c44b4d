#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/text_support.h"
#include "utilvano/utils/calculo_utils.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace utilvano;

namespace {

struct RoundCase {
    const char* typed;  // the decimal the user typed or the system computed
    int places;
    double expected;
};

// One rule for every caller: the value is read as the decimal it stands for, halves away from zero.
TEST(OneRoundingRule, HalvesNegativesAndLargeValues)
{
    const RoundCase cases[] = {
        // exact half-cents whose doubles lie just below the half
        {"1.005", 2, 1.01}, {"1.015", 2, 1.02}, {"2.675", 2, 2.68}, {"0.285", 2, 0.29}, {"10.075", 2, 10.08},
        {"4.355", 2, 4.36}, {"8.345", 2, 8.35}, {"0.005", 2, 0.01}, {"100.505", 2, 100.51},
        // and just above, or exact
        {"0.125", 2, 0.13}, {"2.5", 0, 3}, {"0.5", 0, 1}, {"1.0005", 3, 1.001},
        // below a half stays down
        {"1.00499999", 2, 1.0}, {"1.004", 2, 1.0}, {"2.67499999999", 2, 2.67},
        // negatives mirror the positives; a negative that rounds to zero is zero
        {"-1.005", 2, -1.01}, {"-2.675", 2, -2.68}, {"-0.125", 2, -0.13}, {"-2.5", 0, -3}, {"-0.004", 2, 0},
        // large amounts
        {"1234567.895", 2, 1234567.9}, {"987654321.005", 2, 987654321.01}, {"999999999.995", 2, 1000000000.0},
        {"123456789012", 2, 123456789012.0}, {"1e300", 2, 1e300},
        // whole tens and hundreds
        {"1250", -2, 1300}, {"-1249", -2, -1200},
    };
    for (const RoundCase& c : cases) {
        const double value = std::strtod(c.typed, nullptr);
        EXPECT_EQ(text::toRound(value, c.places), c.expected) << c.typed << " @" << c.places;
        EXPECT_EQ(DoubleExtension::toRound(value, c.places), c.expected) << c.typed << " @" << c.places;
    }
    EXPECT_FALSE(std::signbit(text::toRound(-0.004, 2)));
}

// Every half-cent from 0,005 to 10.000,005: the rounded value is the next cent and the money text
// the screen shows is the same cent, so a PIX amount or a fee never disagrees with the screen.
TEST(OneRoundingRule, EveryHalfCentRoundsUpAndMatchesTheScreen)
{
    int wrong = 0;
    char typed[32];
    char next[32];
    for (long cents = 0; cents <= 1'000'000; ++cents) {
        std::snprintf(typed, sizeof typed, "%ld.%02ld5", cents / 100, cents % 100);
        std::snprintf(next, sizeof next, "%ld.%02ld", (cents + 1) / 100, (cents + 1) % 100);
        const double value = std::strtod(typed, nullptr);
        const double rounded = text::toRound(value, 2);
        if (rounded != std::strtod(next, nullptr)) {
            if (++wrong <= 5) ADD_FAILURE() << typed << " -> " << rounded;
            continue;
        }
        if (cents % 997 == 0) {
            // The screen's text of the raw value and of the rounded one agree.
            EXPECT_EQ(DoubleExtension::money(value), DoubleExtension::money(rounded)) << typed;
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
