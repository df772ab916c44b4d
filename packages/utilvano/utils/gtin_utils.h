#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace utilvano {

// GTIN-8/12/13/14 by check digit and GS1 prefix.
class GTINUtils {
public:
    // An inclusive range of three-digit GS1 prefixes.
    struct Range {
        int start;
        int end;
        bool contains(int prefix) const { return prefix >= start && prefix <= end; }
    };

    // The allocated and reserved GS1 prefixes, in ascending order.
    static const QList<Range>& validGs1Ranges();

    // Never throws: a code with a non-digit is false (and the reason goes to the log).
    static bool isValid(const std::optional<QString>& code);
    // Check digit of a code given without it (7, 11, 12 or 13 digits). Throws ArgumentException
    // for another length and FormatException for a non-digit.
    static int calcDV(const QString& codeWithoutDv);
    // Left-padded with "0" to 14 characters.
    static QString normalize(const QString& code);
    static QString extractPrefixGS1(const QString& code);
    static bool isValidGS1Prefix(const QString& code);
};

}  // namespace utilvano
