// Money formatting and timestamp parsing, each beside a minimal fixed-format routine written for
// the one layout it handles: the library's versions should stay within 2x of it.
#include "utilvano/extensions/double_extension.h"
#include "utilvano/utils/date_time_utils.h"
#include "utilvano/utils/local_time.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Length of both input lists, and the factor that turns iterations into values in
// SetItemsProcessed; the lists and the factor must agree for the rate to be right.
constexpr int kCount = 1'000'000;

const std::vector<double>& amounts()
{
    // Built on the first call and shared by the money benchmarks, which fetch it before their
    // loops so that generation is not timed.
    static const std::vector<double> values = [] {
        std::vector<double> v;
        v.reserve(kCount);
        std::uint64_t seed = 12345;
        for (int i = 0; i < kCount; ++i) {
            // A linear congruential step; the unsigned product wraps modulo 2^64 by definition.
            // With the fixed seed, each run gets the same amounts.
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The shift keeps the upper 31 bits, since the low bits of such a generator vary
            // least. The remainder is 0 to 99,999,999 cents, at most 999,999.99.
            const auto cents = static_cast<std::int64_t>((seed >> 33) % 100'000'000);  // up to 1 million reais
            // Every tenth value is negative, and every seventh gets half a cent more so that
            // rounding has work to do: 12.34 becomes 12.345.
            v.push_back((i % 10 == 0 ? -1.0 : 1.0) * static_cast<double>(cents) / 100.0 + (i % 7 == 0 ? 0.005 : 0.0));
        }
        return v;
    }();
    return values;
}

const QStringList& timestamps()
{
    static const QStringList texts = [] {
        QStringList t;
        t.reserve(kCount);
        QDateTime at(QDate(2024, 1, 1), QTime(0, 0, 0, 1));
        for (int i = 0; i < kCount; ++i) {
            t.append(at.toString(Qt::ISODateWithMs));
            // The step is 17 h 0 min 37.113 s, so the time fields keep changing along with the
            // date. A million steps cover about 1,940 years and end before the year 4000, within
            // the four year digits that the fixed parsers read.
            at = at.addMSecs(61'237'113);
        }
        return t;
    }();
    return texts;
}

// Baseline: cents by llround, digits grouped by hand, straight into a QString.
QString moneyFixed(double x)
{
    const std::int64_t cents = std::llround(x * 100.0);
    // Works on the magnitude; the sign is added last.
    std::uint64_t v = static_cast<std::uint64_t>(cents < 0 ? -cents : cents);
    char16_t buf[48];
    int n = 0;
    // Digits come out lowest first, so the text is built backwards. Two are always written here,
    // which gives 5 cents as 0,05.
    for (int i = 0; i < 2; ++i) {
        buf[n++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    }
    buf[n++] = u',';
    int group = 0;
    // Runs at least once, so zero still gets a digit before the comma. The dot is written only
    // when a further digit follows: 123456 cents give 1.234,56 and 12345 give 123,45.
    do {
        if (group == 3) {
            buf[n++] = u'.';
            group = 0;
        }
        buf[n++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
        ++group;
    } while (v != 0);
    buf[n++] = u'\u00A0';
    buf[n++] = u'$';
    buf[n++] = u'R';
    // Tests the rounded cents, not x: -0.001 rounds to 0 and shows no minus.
    if (cents < 0) buf[n++] = u'-';
    char16_t out[48];
    for (int i = 0; i < n; ++i) out[i] = buf[n - 1 - i];
    return QString(reinterpret_cast<const QChar*>(out), n);
}

// Baseline: exactly "yyyy-MM-ddTHH:mm:ss.zzz", no checks beyond the digits.
QDateTime parseFixed(const QString& s)
{
    const QChar* p = s.constData();
    // Reads len digits starting at position at. In 2024-01-01T17:00:37.114, num(11, 2) is 17 and
    // num(20, 3) is 114. The text must have at least 23 characters, as the length is not looked
    // at.
    auto num = [p](int at, int len) {
        int v = 0;
        for (int i = 0; i < len; ++i) v = v * 10 + (p[at + i].unicode() - u'0');
        return v;
    };
    return QDateTime(QDate(num(0, 4), num(5, 2), num(8, 2)), QTime(num(11, 2), num(14, 2), num(17, 2), num(20, 3)));
}

// The same fixed layout read into the system's zone through LocalTime: no mktime per value.
QDateTime parseFixedZoned(const QString& s)
{
    const QChar* p = s.constData();
    auto num = [p](int at, int len) {
        int v = 0;
        for (int i = 0; i < len; ++i) v = v * 10 + (p[at + i].unicode() - u'0');
        return v;
    };
    // Digits are read as in parseFixed, so the gap between the two baselines is the cost of
    // building the zoned value.
    return LocalTime::at(QDate(num(0, 4), num(5, 2), num(8, 2)), QTime(num(11, 2), num(14, 2), num(17, 2), num(20, 3)));
}

void BM_MoneyFixedBaseline(benchmark::State& state)
{
    const auto& values = amounts();
    for (auto _ : state)
        for (double v : values) benchmark::DoNotOptimize(moneyFixed(v));
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Money(benchmark::State& state)
{
    const auto& values = amounts();
    for (auto _ : state)
        for (double v : values) benchmark::DoNotOptimize(DoubleExtension::money(v));
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_MoneyQLocale(benchmark::State& state)
{
    const auto& values = amounts();
    // Built once outside the loop, so only the formatting is timed.
    const QLocale ptBr(QLocale::Portuguese, QLocale::Brazil);
    for (auto _ : state)
        for (double v : values) benchmark::DoNotOptimize(ptBr.toCurrencyString(v, QStringLiteral("R$"), 2));
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ParseFixedBaseline(benchmark::State& state)
{
    const auto& texts = timestamps();
    for (auto _ : state)
        for (const QString& t : texts) benchmark::DoNotOptimize(parseFixed(t));
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ParseFixedZonedBaseline(benchmark::State& state)
{
    const auto& texts = timestamps();
    for (auto _ : state)
        for (const QString& t : texts) benchmark::DoNotOptimize(parseFixedZoned(t));
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ParseIfNotNull(benchmark::State& state)
{
    const auto& texts = timestamps();
    for (auto _ : state)
        for (const QString& t : texts) benchmark::DoNotOptimize(DateTimeUtils::parseIfNotNull(t));
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ParseQtIso(benchmark::State& state)
{
    const auto& texts = timestamps();
    for (auto _ : state)
        for (const QString& t : texts) benchmark::DoNotOptimize(QDateTime::fromString(t, Qt::ISODateWithMs));
    state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

BENCHMARK(BM_MoneyFixedBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Money)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoneyQLocale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFixedBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFixedZonedBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseIfNotNull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseQtIso)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
