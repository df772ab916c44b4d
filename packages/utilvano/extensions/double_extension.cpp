#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/double_append.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace DoubleExtension {

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Relative distance from a half within which a scaled value counts as the half: a few hundred
// ulps, far below anything a user types. Capped, so that from about 10^10 on (where a few hundred
// ulps would reach the half itself) only exact halves count.
constexpr double kHalfTolerance = 1e-13;
constexpr double kMaxTolerance = 1e-3;
// From 2^52 on a double has no fraction left to round.
constexpr double kNoFraction = 4503599627370496.0;
// Scaled values below this fit an unsigned 64-bit integer with room to spare.
constexpr double kFastLimit = 9.0e15;
constexpr int kMaxPlaces = 20;
constexpr char16_t kNoBreakSpace = u'\u00A0';

double pow10(int p)
{
    return p >= 0 && p <= 22 ? kPow10[p] : std::pow(10.0, p);
}

// Rounds s >= 0 to an integer, halves (and near-halves) away from zero.
double roundHalfAway(double s)
{
    if (!(s < kNoFraction)) return s;
    const double whole = std::floor(s);
    const double tolerance = std::min(kHalfTolerance * std::max(s, 1.0), kMaxTolerance);
    return s - whole >= 0.5 - tolerance ? whole + 1.0 : whole;
}

// Writes the digits of |x| * 10^places, rounded, as one decimal integer of at least places + 1
// digits. Returns the count; `negative` is set only when a non-zero digit was written.
int scaledDigits(double x, int places, char* out, bool& negative)
{
    const double ax = std::fabs(x);
    const double s = ax * pow10(places);
    int n = 0;
    if (s < kFastLimit) {
        auto v = static_cast<std::uint64_t>(roundHalfAway(s));
        negative = x < 0 && v != 0;
        char tmp[24];
        int t = 0;
        do {
            tmp[t++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (t <= places) tmp[t++] = '0';
        while (t > 0) out[n++] = tmp[--t];
        return n;
    }
    // Amounts this large have no fraction to argue about: the exact binary value is fine.
    char tmp[400];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, ax, std::chars_format::fixed, places);
    for (const char* p = tmp; p != r.ptr; ++p)
        if (*p != '.') out[n++] = *p;
    negative = x < 0;
    return n;
}

enum class Layout { plain, money, moneyWithoutSymbol };

char16_t* putGrouped(char16_t* out, const char* digits, int n)
{
    int first = n % 3;
    if (first == 0) first = 3;
    for (int i = 0; i < n; ++i) {
        if (i >= first && (i - first) % 3 == 0) *out++ = u'.';
        *out++ = static_cast<char16_t>(digits[i]);
    }
    return out;
}

// Writes into `buffer` (600 units) and returns the end.
char16_t* layoutNumber(char16_t* buffer, double x, int places, Layout layout, bool dropTrailingZeros, char16_t suffix = 0)
{
    places = std::clamp(places, 0, kMaxPlaces);
    char16_t* o = buffer;
    char digits[420];
    bool negative = false;
    int n = 0;
    const bool finite = std::isfinite(x);
    if (finite)
        n = scaledDigits(x, places, digits, negative);
    else
        negative = x < 0;

    if (negative) {
        *o++ = u'-';
        if (layout == Layout::moneyWithoutSymbol) *o++ = kNoBreakSpace;
    }
    if (layout == Layout::money) {
        *o++ = u'R';
        *o++ = u'$';
        *o++ = kNoBreakSpace;
    }
    if (!finite) {
        if (std::isnan(x)) {
            for (char16_t c : {u'N', u'a', u'N'}) *o++ = c;
        } else {
            *o++ = u'\u221E';
        }
    } else {
        const int intLen = n - places;
        o = putGrouped(o, digits, intLen);
        int fracLen = places;
        if (dropTrailingZeros)
            while (fracLen > 0 && digits[intLen + fracLen - 1] == '0') --fracLen;
        if (fracLen > 0) {
            *o++ = u',';
            for (int i = 0; i < fracLen; ++i) *o++ = static_cast<char16_t>(digits[intLen + i]);
        }
    }
    if (suffix) *o++ = suffix;
    return o;
}

QString layoutNumber(double x, int places, Layout layout, bool dropTrailingZeros, char16_t suffix = 0)
{
    char16_t buffer[600];
    const char16_t* end = layoutNumber(buffer, x, places, layout, dropTrailingZeros, suffix);
    return QString(reinterpret_cast<const QChar*>(buffer), static_cast<qsizetype>(end - buffer));
}

void appendNumber(QString& out, double x, int places, Layout layout)
{
    char16_t buffer[600];
    const char16_t* end = layoutNumber(buffer, x, places, layout, false);
    out.append(reinterpret_cast<const QChar*>(buffer), static_cast<qsizetype>(end - buffer));
}

}  // namespace

double toRound(double x, int places)
{
    if (!std::isfinite(x)) return x;
    const double ax = std::fabs(x);
    double r;
    if (places >= 0) {
        const double p = pow10(places);
        const double s = ax * p;
        if (!(s < kNoFraction)) return x;
        r = roundHalfAway(s) / p;
    } else {
        const double p = pow10(-places);
        r = roundHalfAway(ax / p) * p;
    }
    if (r == 0.0) return 0.0;
    return x < 0 ? -r : r;
}

double evenRound(double x)
{
    if (std::isnan(x)) return 0.0;
    // Written with 8 decimals and read back, so 13.500000000000002 is taken as 13.5.
    char text[400];
    const auto w = std::to_chars(text, text + sizeof text, x * 100.0, std::chars_format::fixed, 8);
    double p = 0.0;
    std::from_chars(text, w.ptr, p);
    const double f = std::floor(p);
    const double d = p - f;
    if (d > 0.49999999 && d < 0.50000001) return (std::fmod(f, 2.0) == 0.0 ? f : f + 1.0) / 100.0;
    return std::round(p) / 100.0;
}

double truncateFractionalDigits(double x, int places)
{
    if (places >= 0) {
        const double p = pow10(places);
        return std::trunc(x * p) / p;
    }
    const double p = pow10(-places);
    return std::trunc(x / p) * p;
}

int getQtdDecimals(double x)
{
    if (!std::isfinite(x)) return 0;
    const double ax = std::fabs(x);
    if (ax == 0.0) return 0;
    char text[64];
    if (ax < 1e-6 || ax >= 1e21) {
        // Exponent form as in "1.5e-7" / "1.2e+21": no leading zeros in the exponent.
        const auto w = std::to_chars(text, text + sizeof text, ax, std::chars_format::scientific);
        const char* begin = text;
        const char* end = w.ptr;
        const char* e = std::find(begin, end, 'e');
        const char* dot = std::find(begin, e, '.');
        if (dot == e) return 0;
        int expDigits = 0;
        bool leading = true;
        char last = '0';
        for (const char* p = e + 2; p < w.ptr; ++p) {
            if (leading && *p == '0' && p + 1 < w.ptr) continue;
            leading = false;
            ++expDigits;
            last = *p;
        }
        int count = static_cast<int>(e - dot - 1) + 2 + expDigits;  // fraction, "e", sign, exponent
        if (last == '0') --count;  // a final "0" is dropped, as for "x.0"
        return count;
    }
    const auto w = std::to_chars(text, text + sizeof text, ax, std::chars_format::fixed);
    const char* begin = text;
    const char* end = w.ptr;
    const char* dot = std::find(begin, end, '.');
    return dot == end ? 0 : static_cast<int>(w.ptr - dot - 1);
}

QString money(double x) { return layoutNumber(x, 2, Layout::money, false); }

QString moneyWithoutSymbol(double x) { return layoutNumber(x, 2, Layout::moneyWithoutSymbol, false); }

QString numberFormat(double x, int places) { return layoutNumber(x, places < 1 ? 0 : places, Layout::plain, false); }

QString percent(double x) { return layoutNumber(x, 2, Layout::plain, false, u'%'); }

QString formatted(double x) { return layoutNumber(x, 3, Layout::plain, true); }

void appendMoneyWithoutSymbol(QString& out, double x) { appendNumber(out, x, 2, Layout::moneyWithoutSymbol); }

void appendNumberFormat(QString& out, double x, int places) { appendNumber(out, x, places < 1 ? 0 : places, Layout::plain); }

void appendMoneyDigits(QByteArray& out, double x)
{
    if (!std::isfinite(x)) return;
    char digits[420];
    bool negative = false;
    const int n = scaledDigits(x, 2, digits, negative);
    out.append(digits, n);
}

}  // namespace DoubleExtension
