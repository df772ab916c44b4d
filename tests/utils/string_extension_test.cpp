#include "shared/extensions/int_extension.h"
#include "utilvano/extensions/string_extension.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <stdexcept>

using namespace StringExtension;

namespace {

struct TextCase {
    QString input;
    QString expected;
};

TEST(NullableText, blankMeansNullEmptyOrOnlyWhiteSpace)
{
    const std::pair<QString, bool> cases[] = {
        {QString(), true},   {"", true},       {"   ", true},       {"\t\n ", true},
        {QString(QChar(0x00A0)) + QChar(0x2003), true},  // no-break and em spaces are white space too
        {" a ", false},      {"0", false},
    };
    for (const auto& [text, blank] : cases) {
        EXPECT_EQ(isNullOrWhiteSpace(text), blank) << text.toStdString();
        EXPECT_EQ(notIsNullOrWhiteSpace(text), !blank) << text.toStdString();
    }
}

TEST(NullableText, removerAcentosKeepsBaseLetters)
{
    const TextCase cases[] = {
        {QString(), ""},
        {"Pão de Açúcar", "Pao de Acucar"},
        {"ÁÉÍÓÚ àèìòù âêô ãõ ü ç Ç ñ", "AEIOU aeiou aeo ao u c C n"},
        {"São João d'Aliança", "Sao Joao d'Alianca"},
        {"plain ascii 123", "plain ascii 123"},
        {"R$ 1.234,50 – ok", "R$ 1.234,50 – ok"},  // marks only: the dash stays
    };
    for (const auto& c : cases) EXPECT_EQ(removerAcentos(c.input), c.expected) << c.input.toStdString();
    EXPECT_FALSE(removerAcentos(QString()).isNull());
}

// The Latin-1 table must agree with the decomposition it stands in for, letter by letter and
// beside letters outside Latin-1 (which take the decomposition for the whole text).
TEST(NullableText, removerAcentosTableMatchesTheDecomposition)
{
    auto porDecomposicao = [](const QString& t) {
        QString out;
        for (QChar c : t.normalized(QString::NormalizationForm_D))
            if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining
                && c.category() != QChar::Mark_Enclosing)
                out.append(c);
        return out.normalized(QString::NormalizationForm_C);
    };
    for (char16_t u = 0x80; u <= 0xFF; ++u) {
        const QString t = QStringLiteral("x") + QChar(u) + QStringLiteral("y");
        EXPECT_EQ(removerAcentos(t), porDecomposicao(t)) << int(u);
    }
    for (const QString& t : {QStringLiteral("Ação ŝ Ž"), QStringLiteral("e\u0301 é"), QStringLiteral("Ñandú ǅ")})
        EXPECT_EQ(removerAcentos(t), porDecomposicao(t)) << t.toStdString();
}

// The folding's own pass must give what removing the accents and lowering the case give, for
// every code unit up to U+017F (alone and among others) and for texts outside Latin-1.
TEST(NullableText, dobrarTextoIsRemoverAcentosThenLowerCase)
{
    for (char16_t u = 0; u <= 0x17F; ++u)
        for (const QString& t : {QString(QChar(u)), QStringLiteral("Ab") + QChar(u) + QStringLiteral("Z")})
            EXPECT_EQ(dobrarTexto(t), removerAcentos(t).toLower()) << int(u);
    for (const QString& t : {QStringLiteral("SÃO JOSÉ DOS CAMPOS"), QStringLiteral("Nº 12 ª"), QStringLiteral("İstanbul ǅ"),
                             QStringLiteral("ÆØÞÐ × ß"), QStringLiteral("plain"), QStringLiteral("")})
        EXPECT_EQ(dobrarTexto(t), removerAcentos(t).toLower()) << t.toStdString();
    EXPECT_FALSE(dobrarTexto(QString()).isNull());
}

TEST(StringExtension, extractNumbersJoinsTheDigits)
{
    const TextCase cases[] = {
        {"45.287.165/0003-96", "45287165000396"},
        {QString(), ""},
        {"", ""},
        {"   ", ""},
        {"abc", ""},
        {"(11) 98765-4321", "11987654321"},
        {QString::fromUtf16(u"١٢٣ 7"), "7"},  // only 0-9 count as digits
    };
    for (const auto& c : cases) EXPECT_EQ(extractNumbers(c.input), c.expected) << c.input.toStdString();
}

TEST(StringExtension, isOnlyNumber)
{
    const std::pair<QString, bool> cases[] = {
        {"0123", true}, {" 0123", false}, {"", false}, {QString(), false}, {"12a", false}, {"1.5", false}, {"7", true},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(isOnlyNumber(text), expected) << text.toStdString();
}

TEST(StringExtension, stringValueTrimsOrGivesEmpty)
{
    EXPECT_EQ(stringValue("  a b  "), "a b");
    EXPECT_EQ(stringValue("   "), "");
    EXPECT_EQ(stringValue(QString()), "");
    EXPECT_FALSE(stringValue(QString()).isNull());
}

TEST(StringExtension, convertToDoubleReadsPtBrAmounts)
{
    const std::pair<QString, double> cases[] = {
        {"1.234,56", 1234.56}, {"0,5", 0.5}, {"-3,25", -3.25}, {"10", 10.0}, {"1.000.000", 1000000.0},
    };
    for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(convertToDouble(text), expected) << text.toStdString();
    for (const QString bad : {"", "abc", "1,2,3", "R$ 5,00", "inf", "-inf", "nan", "1e400", "1e5", "0x10", "5,"})
        EXPECT_THROW(convertToDouble(bad), std::invalid_argument) << bad.toStdString();
    // 400 digits are digits, but no finite number.
    EXPECT_THROW(convertToDouble(QString(400, QLatin1Char('9'))), std::invalid_argument);
}

TEST(StringExtension, smallTextOperations)
{
    EXPECT_EQ(capitalize("joão"), "João");
    EXPECT_EQ(capitalize("éder silva"), "Éder silva");
    EXPECT_EQ(capitalize("a"), "A");
    EXPECT_EQ(concat("a", "b"), "ab");
    EXPECT_EQ(concat("a", "b", true), "a b");
    EXPECT_EQ(concatIf("a", "b", false, true), "a");
    EXPECT_EQ(concatIf("a", "b", true, true), "a b");
    EXPECT_EQ(replaceAllList("a-b.c-d", {"-", "."}), "abcd");
    EXPECT_EQ(replaceAllList("aab", {"ab", "a"}), "");  // in list order: "aab" -> "a" -> ""
    EXPECT_EQ(StringExtension::truncate("abcdef", 3), "abc");
    EXPECT_EQ(StringExtension::truncate("abc", 3), "abc");
    EXPECT_EQ(StringExtension::truncate("abc", 0), "");
    EXPECT_EQ(hexToString("#1A2B3C"), "1A2B3C");
    EXPECT_EQ(toStringHex("1A2B3C"), "#1A2B3C");
    EXPECT_EQ(IntExtension::toColorHex(0xFF1A2B3C), "#1A2B3C");
    EXPECT_EQ(IntExtension::toColorHex(0x801A2B3C), "#1A2B3C");
}

TEST(StringExtension, formatCpfCnpjOnlyMasksExactDigitCounts)
{
    const TextCase cases[] = {
        {"12345678909", "123.456.789-09"},
        {"45287165000396", "45.287.165/0003-96"},
        {"123456789012", "123456789012"},        // 12 digits
        {"123.456.789-09", "123.456.789-09"},    // already punctuated
        {"1234567890a", "1234567890a"},          // 11 characters, not all digits
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatCpfCnpj(c.input), c.expected) << c.input.toStdString();
}

TEST(StringExtension, wordWrapGroupsOfFour)
{
    const QString key = "35261245287165000396650010000012341123456789";
    ASSERT_EQ(key.size(), 44);
    const QString wrapped = wordWrap(key);
    const QStringList groups = wrapped.split(QLatin1Char(' '));
    EXPECT_EQ(groups.size(), 11);
    for (const QString& g : groups) EXPECT_EQ(g.size(), 4);
    EXPECT_FALSE(wrapped.endsWith(QLatin1Char(' ')));
    EXPECT_EQ(groups.join(QString()), key);
    EXPECT_EQ(wordWrap("123456789"), "1234 5678 9");
    EXPECT_EQ(wordWrap(""), "");
}

TEST(StringExtension, useCorrectEllipsisPutsZeroWidthSpacesAround)
{
    const QString z(QChar(0x200B));
    EXPECT_EQ(useCorrectEllipsis("abc"), z + "a" + z + "b" + z + "c" + z);
    EXPECT_EQ(useCorrectEllipsis(""), "");
    // A character outside the BMP is not split.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    EXPECT_EQ(useCorrectEllipsis("a" + emoji), z + "a" + z + emoji + z);
}

TEST(StringExtension, toXmlStringFlattensPrettyPrintedXml)
{
    const TextCase cases[] = {
        {"<a>\n  <b>1</b>\n\t<c>x</c>\r\n</a>\n", "<a><b>1</b><c>x</c></a>"},
        {"<a>linha um\nlinha dois</a>", "<a>linha umlinha dois</a>"},
        {"<a>   <b/>  </a>", "<a><b/></a>"},
        {"<a> texto </a>", "<a> texto </a>"},  // blanks inside a value stay
        {"<a>-</a><b>>-<</b>", "<a></a><b>><</b>"},  // ">-<" goes, also as a value
        {"<x>&amp;</x>", "<x>&amp;</x>"},  // nothing escaped or unescaped
    };
    for (const auto& c : cases) EXPECT_EQ(toXmlString(c.input), c.expected) << c.input.toStdString();
}

}  // namespace
