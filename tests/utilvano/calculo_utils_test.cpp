/*
 * Checks the fine and the interest, simple and compound, that a late payment owes for a given
 * percentage and days of grace. Each table row gives a payment time as an offset from one fixed
 * due moment, and a single parameterised test runs the row through all three calculations. A
 * separate test repeats the fine in a time zone whose clock jumps during the grace days.
 */
#include "utilvano/utils/calculo_utils.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

using namespace utilvano;

namespace {

const QDateTime vencimento(QDate(2026, 3, 10), QTime(18, 0));

// Works in elapsed seconds, so after(5, 1) is 432001 seconds past the due moment and a negative
// day count lands before it.
QDateTime after(qint64 days, qint64 seconds = 0)
{
    return vencimento.addSecs(days * 86400 + seconds);
}

struct FeeCase {
    const char* name;
    double valor;
    double percentual;
    QDateTime pagamento;
    int carencia;
    double multa;
    double jurosSimples;
    double jurosCompostos;
};

void PrintTo(const FeeCase& c, std::ostream* os) { *os << c.name; }

class LateFee : public testing::TestWithParam<FeeCase> {};

TEST_P(LateFee, FineAndInterest)
{
    const FeeCase& c = GetParam();
    EXPECT_DOUBLE_EQ(CalculoUtils::calcularValorMulta(c.valor, c.percentual, vencimento, c.pagamento, c.carencia), c.multa);
    EXPECT_DOUBLE_EQ(CalculoUtils::calcularValorJuros(true, c.valor, c.percentual, vencimento, c.pagamento, c.carencia),
                     c.jurosSimples);
    EXPECT_DOUBLE_EQ(CalculoUtils::calcularValorJuros(false, c.valor, c.percentual, vencimento, c.pagamento, c.carencia),
                     c.jurosCompostos);
}

// Interest reads the percentage as a rate per 30 days and counts whole days from the due moment:
// 1000 at 2 % for 10 days gives 1000 * 0.02 * 10 / 30 = 6.67 simple and 1000 * (1.02^(10/30) - 1)
// = 6.62 compound. The fine is the flat percentage, owed once grace has passed. Grace can cancel
// the interest but does not shorten it: 10 days late with 5 of grace still pays for 10.
INSTANTIATE_TEST_SUITE_P(CalculoUtils, LateFee,
    testing::Values(
        FeeCase{"thirty_days", 100, 1, after(30), 0, 1.00, 1.00, 1.00},
        FeeCase{"forty_five_days", 100, 1, after(45), 0, 1.00, 1.50, 1.50},
        FeeCase{"sixty_days", 100, 1, after(60), 0, 1.00, 2.00, 2.01},
        FeeCase{"fine_of_two_percent", 250, 2, after(1), 0, 5.00, 0.17, 0.17},
        FeeCase{"ten_days_two_percent", 1000, 2, after(10), 0, 20.00, 6.67, 6.62},
        FeeCase{"a_year_compound_grows_faster", 1000, 2, after(360), 0, 20.00, 240.00, 268.24},
        FeeCase{"exactly_at_the_end_of_grace", 100, 1, after(5), 5, 0, 0, 0},
        FeeCase{"one_second_after_grace", 100, 2, after(5, 1), 5, 2.00, 0.33, 0.33},
        FeeCase{"grace_does_not_shorten_the_interest", 1000, 3, after(10), 5, 30.00, 10.00, 9.90},
        FeeCase{"less_than_a_day_late", 100, 1, after(0, 23 * 3600), 0, 1.00, 0, 0},
        FeeCase{"exactly_at_due_date", 100, 1, vencimento, 0, 0, 0, 0},
        FeeCase{"before_due_date", 100, 1, after(-3), 0, 0, 0, 0},
        FeeCase{"percent_zero", 100, 0, after(90), 0, 0, 0, 0},
        FeeCase{"rounded_half_away_from_zero", 0.5, 1, after(1), 0, 0.01, 0, 0},
        FeeCase{"half_cent_fine_rounds_up", 100.5, 1, after(1), 0, 1.01, 0.03, 0.03},
        FeeCase{"day_count_truncated", 100, 3, after(29, 86399), 0, 3.00, 2.90, 2.90}),
    [](const testing::TestParamInfo<FeeCase>& info) { return std::string(info.param.name); });

// Grace is counted in spans of 24 hours even when the zone's clock moves inside it (the
// instalment falls due four days before daylight saving began at midnight).
TEST(CalculoUtilsGrace, EndsTwentyFourHoursADayAfterTheDueMomentAcrossAClockChange)
{
    const QTimeZone zona("America/Sao_Paulo");
    if (!zona.isValid()) GTEST_SKIP() << "no zone data";
    const QDateTime venc(QDate(2018, 10, 31), QTime(10, 0), zona);
    const QDateTime fim = QDateTime::fromMSecsSinceEpoch(venc.toMSecsSinceEpoch() + 5 * 86400000LL, zona);
    ASSERT_EQ(fim.time(), QTime(11, 0));
    // Wall time 10:30 on the fifth day is past the due hour of 10:00 but still inside the fifth
    // span of 24 hours, so it costs nothing. The last row gives the end plus one millisecond in
    // UTC, which shows that instants are compared and not clock readings.
    const struct {
        QDateTime pagamento;
        double multa;
    } casos[] = {{fim, 0}, {fim.addSecs(1), 2.0}, {QDateTime(QDate(2018, 11, 5), QTime(10, 30), zona), 0},
                 {fim.toTimeZone(QTimeZone::utc()).addMSecs(1), 2.0}};
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(CalculoUtils::calcularValorMulta(100, 2, venc, c.pagamento, 5), c.multa) << c.pagamento.toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace
