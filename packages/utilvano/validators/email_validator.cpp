/*
 * Checks an e-mail address in one pass from left to right. Scan keeps the position in i; each
 * parsing step moves it past what it accepted and returns false at the first breach, without going
 * back to try another reading. address reads the local part, the "@" and then a domain or a
 * bracketed literal, and the text passes only if the reading ends exactly at its last character.
 */
#include "utilvano/validators/validator.h"

#include "utilvano/extensions/text_support.h"

#include <string_view>

// The address grammar: a dot-string or quoted local part of at most 64 code units, "@", then a
// domain of at least two labels whose last one does not end in a digit, or an address literal
// ([a.b.c.d] or [IPv6:...]). The cursor lives in one Scan per call.
namespace utilvano {

namespace {

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) { return isDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

// Works on UTF-16 code units, so everything beyond ASCII passes, surrogate halves included. The
// dot is left out because dotString handles it as a separator.
bool isAtom(char16_t c)
{
    constexpr std::u16string_view symbols = u"!#$%&'*+-/=?^_{|}~`";
    return c >= 128 || isLetter(c) || isDigit(c) || symbols.find(c) != std::u16string_view::npos;
}

bool isDomainStart(char16_t c) { return isLetter(c) || isDigit(c) || c >= 128; }
bool isDomainChar(char16_t c) { return isDomainStart(c) || c == u'-'; }

class Scan {
public:
    explicit Scan(const QString& text) : s(text), n(text.size()) {}

    bool address()
    {
        if (n >= 255)
            return false;
        if (at(0) == u'"') {
            if (!quotedString())
                return false;
        } else if (!dotString()) {
            return false;
        }
        if (i >= n)
            return false;
        // At this point i equals the length of the local part, quotes included, so 64 is still
        // accepted. Something must also follow the "@".
        if (i + 1 >= n || i > 64)
            return false;
        if (at(i) != u'@')
            return false;
        ++i;
        if (at(i) != u'[')
            return domain() && i == n;
        return addressLiteral();
    }

private:
    // Past the end it gives 0, which matches no character tested for, so callers may look one
    // place ahead without a bounds check.
    char16_t at(qsizetype k) const { return k < n ? s.at(k).unicode() : char16_t(0); }

    bool quotedString()
    {
        ++i;
        bool escaped = false;
        while (i < n) {
            const char16_t c = at(i);
            if (c == u'\\') {
                // Toggling pairs up backslashes: after two of them a quote closes the string,
                // after one it is part of the content.
                escaped = !escaped;
            } else if (c == u'"' && !escaped) {
                break;
            } else {
                escaped = false;
            }
            ++i;
        }
        if (i >= n)
            return false;
        ++i;
        return true;
    }

    bool atom()
    {
        const qsizetype start = i;
        while (i < n && isAtom(at(i)))
            ++i;
        return i > start;
    }

    bool dotString()
    {
        if (!atom())
            return false;
        // Each dot must be followed by an atom, which refuses "a..b" and "a.".
        while (i < n && at(i) == u'.') {
            ++i;
            if (!atom())
                return false;
        }
        return true;
    }

    bool label()
    {
        if (i >= n || !isDomainStart(at(i)))
            return false;
        const qsizetype start = i;
        while (i < n && isDomainChar(at(i))) {
            // Overwritten at each character, so after the last label it tells whether the domain
            // ends in a digit: "b.c0m" passes, "b.com1" does not.
            numeric = isDigit(at(i));
            ++i;
        }
        // A label has at most 63 code units and may not end in a hyphen.
        return i - start < 64 && at(i - 1) != u'-';
    }

    bool domain()
    {
        if (!label())
            return false;
        if (at(i) != u'.')
            return false;  // one label is no domain
        while (i < n && at(i) == u'.') {
            ++i;
            if (i >= n || !label())
                return false;
        }
        return !numeric;
    }

    bool addressLiteral()
    {
        const qsizetype bracket = i;
        ++i;
        if (i + 8 >= n)
            return false;
        bool ok;
        if (s.mid(bracket).toLower().contains(QLatin1String("ipv6:"))) {
            i += 5;
            ok = ipv6();
        } else {
            ok = ipv4();
        }
        return ok && i == n - 1 && at(i) == u']';
    }

    bool ipv4()
    {
        int groups = 0;
        while (i < n && groups < 4) {
            const qsizetype start = i;
            int value = 0;
            while (i < n && isDigit(at(i))) {
                value = value * 10 + (at(i) - u'0');
                ++i;
                // Stopping at a fourth digit also keeps value at 999 or less, so it cannot
                // overflow.
                if (i - start > 3)
                    return false;
            }
            if (i == start || value > 255)
                return false;
            ++groups;
            // A missing dot is not refused here: the next round finds no digit at its start and
            // fails.
            if (groups < 4 && at(i) == u'.')
                ++i;
        }
        return groups == 4;
    }

    bool ipv6()
    {
        int colons = 0;
        bool compressed = false;
        while (i < n) {
            const qsizetype start = i;
            while (i < n && isHexDigit(at(i)))
                ++i;
            if (i >= n)
                break;
            if (i > start && colons > 2 && at(i) == u'.') {
                // The hex loop has already taken the first decimal group, so the position goes
                // back for ipv4 to read all four.
                i = start;
                if (!ipv4())
                    return false;
                // The IPv4 tail takes the place of two groups, leaving six colons in a full
                // address instead of seven.
                return compressed ? colons < 6 : colons == 6;
            }
            if (i - start > 4)
                return false;
            if (at(i) != u':')
                break;
            const qsizetype run = i;
            while (i < n && at(i) == u':')
                ++i;
            const qsizetype count = i - run;
            if (count > 2)
                return false;
            if (count == 2) {
                if (compressed)
                    return false;
                compressed = true;
                colons += 2;
            } else {
                ++colons;
            }
        }
        if (colons < 2)
            return false;
        // Eight groups have seven colons between them; "::" counts as two and stands for the
        // groups left out, so "::1" passes with 2.
        return compressed ? colons < 7 : colons == 7;
    }

    // A reference, so the text must outlive the Scan.
    const QString& s;
    const qsizetype n;
    qsizetype i = 0;
    bool numeric = false;
};

}  // namespace

bool EmailValidator::validate(const OptionalText& text)
{
    // Null or blank text is accepted, so a mandatory field needs its own check for presence. This
    // test must stay ahead of the dereference below.
    if (text::isNullOrWhiteSpace(text))
        return true;
    return Scan(*text).address();
}

}  // namespace utilvano
