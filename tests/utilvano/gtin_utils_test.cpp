/*
 * Checks how product codes are accepted: by length, by check digit and by the three-digit prefix
 * looked up in a table of ranges. A second, independent check digit calculation serves as the
 * reference, and it also builds codes whose check digit is right so that the prefix alone decides
 * the result. The later tests take the steps one at a time: the check digit with its errors, the
 * padding to 14 digits, the prefix extraction and the range table.
 */
#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/utils/gtin_utils.h"

#include <gtest/gtest.h>

using namespace utilvano;

namespace {

// Check digit worked out the GS1 way from the left: positions counted from the right, odd ones
// weigh 3.
int referenceCheckDigit(const QString& body)
{
    int sum = 0;
    for (qsizetype k = 0; k < body.size(); ++k) {
        const qsizetype fromRight = body.size() - k;
        // For the body 9638507 the weighted sum is 27 + 6 + 9 + 8 + 15 + 0 + 21 = 86, so the check
        // digit is 4.
        sum += (body.at(k).unicode() - '0') * (fromRight % 2 == 1 ? 3 : 1);
    }
    // The outer modulo turns 10 into 0 when the sum is already a multiple of ten, as it is for a
    // body of zeros.
    return (10 - sum % 10) % 10;
}

// Completes a body with a correct digit, so a case built this way can be refused for its prefix
// but not for its check digit.
QString withCheckDigit(const QString& body)
{
    return body + QString::number(referenceCheckDigit(body));
}

struct GtinCase {
    const char* name;
    // Holds an absent code apart from an empty one; both must come out invalid.
    std::optional<QString> code;
    bool valid;
};

void PrintTo(const GtinCase& c, std::ostream* os) { *os << c.name; }

class GtinValidity : public testing::TestWithParam<GtinCase> {};

TEST_P(GtinValidity, ByCheckDigitAndPrefix)
{
    EXPECT_EQ(GTINUtils::isValid(GetParam().code), GetParam().valid);
}

// Codes with a wrong check digit keep a prefix that passes elsewhere in the table, and codes with
// an unallocated prefix get a right check digit, so each refusal has one cause. The cases with a
// letter keep the 13 characters of a full code, which means length alone cannot reject them.
INSTANTIATE_TEST_SUITE_P(Gtin, GtinValidity,
    testing::Values(
        GtinCase{"ean13_brazil", QStringLiteral("7891234567895"), true},
        GtinCase{"ean13_brazil_wrong_dv", QStringLiteral("7891234567894"), false},
        GtinCase{"ean13_known", QStringLiteral("4006381333931"), true},
        GtinCase{"upc12_leading_zero", QStringLiteral("036000291452"), true},
        GtinCase{"upc12_wrong_dv", QStringLiteral("036000291453"), false},
        GtinCase{"ean8_known", QStringLiteral("96385074"), true},
        GtinCase{"ean8_prefix_123", withCheckDigit(QStringLiteral("1234567")), true},
        GtinCase{"ean8_prefix_140", withCheckDigit(QStringLiteral("1404567")), false},
        GtinCase{"gtin14_indicator", withCheckDigit(QStringLiteral("1789123456789")), true},
        GtinCase{"gtin14_wrong_dv", QStringLiteral("17891234567891"), false},
        GtinCase{"prefix_140_unassigned", withCheckDigit(QStringLiteral("140123456789")), false},
        GtinCase{"prefix_200_restricted", withCheckDigit(QStringLiteral("200123456789")), true},
        GtinCase{"prefix_999", withCheckDigit(QStringLiteral("999123456789")), true},
        GtinCase{"prefix_985_gap", withCheckDigit(QStringLiteral("985123456789")), false},
        GtinCase{"nine_digits", QStringLiteral("123456789"), false},
        GtinCase{"ten_digits", QStringLiteral("1234567890"), false},
        GtinCase{"eleven_digits", QStringLiteral("12345678901"), false},
        GtinCase{"fifteen_digits", QStringLiteral("123456789012345"), false},
        GtinCase{"empty", QString(), false},
        GtinCase{"null", std::nullopt, false},
        GtinCase{"letter_inside", QStringLiteral("78912345A7895"), false},
        GtinCase{"letter_as_dv", QStringLiteral("789123456789X"), false},
        GtinCase{"blanks", QStringLiteral("             "), false}),
    [](const testing::TestParamInfo<GtinCase>& info) { return std::string(info.param.name); });

TEST(Gtin, CheckDigitOfEveryLength)
{
    EXPECT_EQ(GTINUtils::calcDV(QStringLiteral("789123456789")), 5);
    EXPECT_EQ(GTINUtils::calcDV(QStringLiteral("9638507")), 4);
    EXPECT_EQ(GTINUtils::calcDV(QStringLiteral("03600029145")), 2);
    EXPECT_EQ(GTINUtils::calcDV(QStringLiteral("1789123456789")), referenceCheckDigit(QStringLiteral("1789123456789")));
    // Every body of the four lengths agrees with the left-to-right rule.
    for (const QString& seed : {QStringLiteral("0000000000000"), QStringLiteral("9999999999999"),
                                QStringLiteral("3141592653589"), QStringLiteral("2718281828459")}) {
        // These are the lengths without the check digit, for codes of 8, 12, 13 and 14 digits. Odd
        // and even lengths matter because the weight of the first digit depends on how far it is
        // from the right.
        for (int length : {7, 11, 12, 13}) {
            const QString body = seed.left(length);
            EXPECT_EQ(GTINUtils::calcDV(body), referenceCheckDigit(body)) << body.toStdString();
        }
    }
}

TEST(Gtin, CheckDigitRefusesOtherLengthsAndNonDigits)
{
    // Caught by hand because the message is compared too; FAIL is reached when nothing was thrown.
    try {
        GTINUtils::calcDV(QStringLiteral("1234567890"));
        FAIL() << "a ten-digit body has no GTIN length";
    } catch (const ArgumentException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("O valor informado não tem um tamanho correto para um GTIN.\n"
                                                  "Informe o valor sem o DV.\n"
                                                  "Valor informado: \"1234567890\"."));
    }
    // An empty body counts as a wrong length, so it gives the argument error and not the format
    // error.
    EXPECT_THROW(GTINUtils::calcDV(QString()), ArgumentException);
    // Both texts have 11 characters, a length that is accepted, so the format error can come only
    // from the character that is not a digit.
    EXPECT_THROW(GTINUtils::calcDV(QStringLiteral("78912345-78")), FormatException);
    EXPECT_THROW(GTINUtils::calcDV(QStringLiteral("7891234567a")), FormatException);
}

TEST(Gtin, PrefixComesAfterTheIndicatorDigit)
{
    struct Case {
        QString code;
        QString prefix;
    };
    // Padding to 14 digits gives 00036000291452 for the second code; skipping the first digit
    // leaves 003 as its prefix. An 8-digit code is the exception: its prefix is its own first
    // three digits, not the zeros put in front of it.
    for (const Case& c : QList<Case>{{QStringLiteral("12345670"), QStringLiteral("123")},
                                     {QStringLiteral("036000291452"), QStringLiteral("003")},
                                     {QStringLiteral("7891234567895"), QStringLiteral("789")},
                                     {QStringLiteral("17891234567892"), QStringLiteral("789")}}) {
        EXPECT_EQ(GTINUtils::extractPrefixGS1(c.code), c.prefix) << c.code.toStdString();
    }
    EXPECT_EQ(GTINUtils::normalize(QStringLiteral("12345670")), QStringLiteral("00000012345670"));
    // A code that is already too long comes back as it was, neither cut nor padded.
    EXPECT_EQ(GTINUtils::normalize(QStringLiteral("123456789012345")), QStringLiteral("123456789012345"));
    // The prefix must be three digits: a sign or a blank in it would otherwise read as a number.
    EXPECT_FALSE(GTINUtils::isValidGS1Prefix(QStringLiteral("+1234567")));
    EXPECT_FALSE(GTINUtils::isValidGS1Prefix(QStringLiteral("0 891234567895")));
    EXPECT_TRUE(GTINUtils::isValidGS1Prefix(QStringLiteral("x7891234567895")));  // the indicator is not read
}

TEST(Gtin, RangeTableCoversTheAllocatedPrefixes)
{
    const auto& ranges = GTINUtils::validGs1Ranges();
    EXPECT_EQ(ranges.size(), 127);
    int covered = 0;
    for (int prefix = 0; prefix < 1000; ++prefix) {
        // Builds 14 characters: indicator 0, the prefix padded to three digits and ten zeros.
        // Prefix 7 becomes 00070000000000. No check digit is worked out, since the prefix test
        // does not look at it.
        const QString code = QStringLiteral("0%1").arg(prefix, 3, 10, QLatin1Char('0')) + QStringLiteral("0000000000");
        covered += GTINUtils::isValidGS1Prefix(code) ? 1 : 0;
    }
    // Pins the number of accepted prefixes, so a range that grows or shrinks by one is noticed
    // even when the number of ranges stays the same.
    EXPECT_EQ(covered, 701);
    // The ranges must rise without overlapping. Neighbours may touch, with one ending at 5 and the
    // next starting at 6, but they may not share a prefix.
    for (qsizetype k = 1; k < ranges.size(); ++k) {
        EXPECT_LT(ranges.at(k - 1).end, ranges.at(k).start);
        EXPECT_LE(ranges.at(k).start, ranges.at(k).end);
    }
    // A few of the prefixes left out, at the edges of their gaps.
    for (int prefix : {140, 199, 381, 382, 384, 472, 602, 630, 689, 772, 851, 920, 959, 970, 989}) {
        const QString code = QStringLiteral("0%1").arg(prefix) + QStringLiteral("0000000000");
        EXPECT_FALSE(GTINUtils::isValidGS1Prefix(code)) << prefix;
    }
}

}  // namespace
