/*
 * Validates product codes by length, then check digit, then a lookup of the GS1 prefix in a table
 * of inclusive ranges. The check-digit calculation throws on malformed input, and the validation
 * turns that into a logged refusal. Codes other than 8-digit ones are brought to 14 characters
 * before their prefix is read, so one position serves the remaining lengths.
 */
#include "utilvano/utils/gtin_utils.h"

#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/extensions/text_support.h"

#include <QDebug>

#include <algorithm>

namespace utilvano {

namespace {

// These lengths include the check digit, which is why the calculation adds one to the size it is
// given.
bool isGtinLength(qsizetype length)
{
    return length == 8 || length == 12 || length == 13 || length == 14;
}

int digitValue(QChar c)
{
    if (!text::isAsciiDigit(c))
        throw FormatException(QStringLiteral("Caractere inválido no GTIN: \"%1\"").arg(c));
    return c.unicode() - u'0';
}

// Prefixes are compared as numbers, so {0, 19} covers "000" to "019". Values in the gaps, such as
// 140 to 199, are refused.
QList<GTINUtils::Range> buildRanges()
{
    return {
        {0, 19}, {20, 29}, {30, 39}, {40, 49}, {50, 59}, {60, 139}, {200, 299}, {300, 379}, {380, 380},
        {383, 383}, {385, 385}, {387, 387}, {389, 389}, {400, 440}, {450, 459}, {460, 469}, {470, 470},
        {471, 471}, {474, 474}, {475, 475}, {476, 476}, {477, 477}, {478, 478}, {479, 479}, {480, 480},
        {481, 481}, {482, 482}, {483, 483}, {484, 484}, {485, 485}, {486, 486}, {487, 487}, {488, 488},
        {489, 489}, {490, 499}, {500, 509}, {520, 521}, {528, 528}, {529, 529}, {530, 530}, {531, 531},
        {535, 535}, {539, 539}, {540, 549}, {560, 560}, {569, 569}, {570, 579}, {590, 590}, {594, 594},
        {599, 599}, {600, 601}, {603, 603}, {604, 604}, {608, 608}, {609, 609}, {611, 611}, {613, 613},
        {615, 615}, {616, 616}, {618, 618}, {619, 619}, {620, 620}, {621, 621}, {622, 622}, {623, 623},
        {624, 624}, {625, 625}, {626, 626}, {627, 627}, {628, 628}, {629, 629}, {640, 649}, {690, 699},
        {700, 709}, {729, 729}, {730, 739}, {740, 740}, {741, 741}, {742, 742}, {743, 743}, {744, 744},
        {745, 745}, {746, 746}, {750, 750}, {754, 755}, {759, 759}, {760, 769}, {770, 771}, {773, 773},
        {775, 775}, {777, 777}, {778, 779}, {780, 780}, {784, 784}, {786, 786}, {789, 790}, {800, 839},
        {840, 849}, {850, 850}, {858, 858}, {859, 859}, {860, 860}, {865, 865}, {867, 867}, {868, 869},
        {870, 879}, {880, 880}, {884, 884}, {885, 885}, {888, 888}, {890, 890}, {893, 893}, {896, 896},
        {899, 899}, {900, 919}, {930, 939}, {940, 949}, {950, 950}, {951, 951}, {955, 955}, {958, 958},
        {960, 969}, {977, 977}, {978, 979}, {980, 980}, {981, 984}, {990, 999},
    };
}

}  // namespace

const QList<GTINUtils::Range>& GTINUtils::validGs1Ranges()
{
    // Built once on the first call; the returned reference stays valid for later callers.
    static const QList<Range> ranges = buildRanges();
    return ranges;
}

bool GTINUtils::isValid(const std::optional<QString>& code)
{
    // A missing code becomes empty and fails the length check, so reading the last character below
    // has something to read.
    const QString value = code.value_or(QString());
    if (!isGtinLength(value.size()))
        return false;
    try {
        const int given = digitValue(value.back());
        if (calcDV(value.chopped(1)) != given)
            return false;
        return isValidGS1Prefix(value);
    } catch (const UtilvanoException& error) {
        qWarning().noquote() << "GTIN" << value << "recusado:" << error.message();
        return false;
    }
}

int GTINUtils::calcDV(const QString& codeWithoutDv)
{
    if (!isGtinLength(codeWithoutDv.size() + 1)) {
        throw ArgumentException(QStringLiteral("O valor informado não tem um tamanho correto para um GTIN.\n"
                                               "Informe o valor sem o DV.\n"
                                               "Valor informado: \"%1\".")
                                    .arg(codeWithoutDv));
    }
    int sum = 0;
    // Weights run from the right, so the digit next to the check digit counts three times whatever
    // the length. Zeros padded on the left add nothing, so they leave the result unchanged.
    int weight = 3;
    for (qsizetype k = codeWithoutDv.size() - 1; k >= 0; --k) {
        sum += digitValue(codeWithoutDv.at(k)) * weight;
        // Alternates between 3 and 1.
        weight = 4 - weight;
    }
    // Tops the sum up to the next multiple of ten: "9638507" sums to 86 and gives 4. The outer
    // remainder handles sums already there: "1234567" sums to 60 and gives 0, not 10.
    return (10 - sum % 10) % 10;
}

QString GTINUtils::normalize(const QString& code)
{
    // Pads but does not cut: a code longer than 14 characters comes back unchanged.
    return code.rightJustified(14, u'0');
}

QString GTINUtils::extractPrefixGS1(const QString& code)
{
    // An 8-digit code carries its prefix in its own first three digits; padding would put zeros
    // there instead.
    if (code.size() == 8)
        return code.left(3);
    // Skips the first of the 14 positions: "7891234567895" becomes "07891234567895" and yields
    // "789". A 12-digit code gets two zeros, so one starting with "01" yields "001".
    return normalize(code).mid(1, 3);
}

bool GTINUtils::isValidGS1Prefix(const QString& code)
{
    const QString prefix = extractPrefixGS1(code);
    // Digits only: a sign or blanks would otherwise read as a number.
    if (prefix.size() != 3 || !std::all_of(prefix.begin(), prefix.end(), text::isAsciiDigit))
        return false;
    // Leading zeros drop out in base ten, so "045" is looked up as 45.
    const int value = prefix.toInt();
    const auto& ranges = validGs1Ranges();
    return std::any_of(ranges.begin(), ranges.end(), [value](const Range& range) { return range.contains(value); });
}

}  // namespace utilvano
