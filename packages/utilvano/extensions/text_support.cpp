#include "utilvano/extensions/text_support.h"

#include "utilvano/exceptions/utilvano_exception.h"

#include <QLocale>

#include <cmath>

namespace utilvano::text {

namespace {

const QLocale& ptBr()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

}  // namespace

bool isNullOrWhiteSpace(const OptionalText& text)
{
    return !text || text->trimmed().isEmpty();
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString extractNumbers(const OptionalText& text)
{
    QString digits;
    if (isNullOrWhiteSpace(text))
        return digits;
    digits.reserve(text->size());
    for (QChar c : *text) {
        if (isAsciiDigit(c))
            digits.append(c);
    }
    return digits;
}

double convertToDouble(const QString& text)
{
    QString normalised = text;
    normalised.remove(u'.').replace(u',', u'.');
    bool ok = false;
    // QString::toDouble reads the C form and allows surrounding white space, nan and inf.
    const double value = normalised.toDouble(&ok);
    if (!ok)
        throw FormatException(QStringLiteral("Formato de número inválido: \"%1\"").arg(text));
    return value;
}

QString removerAcentos(const OptionalText& text)
{
    if (!text)
        return {};
    const QString decomposed = text->normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const auto category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            result.append(c);
    }
    return result.normalized(QString::NormalizationForm_C);
}

double toRound(double value, int places)
{
    const double factor = std::pow(10.0, places);
    return std::round(value * factor) / factor;
}

QString formatted(double value)
{
    QString result = ptBr().toString(value, 'f', 3);
    const QString decimalPoint = ptBr().decimalPoint();
    if (result.contains(decimalPoint)) {
        while (result.endsWith(u'0'))
            result.chop(1);
        if (result.endsWith(decimalPoint))
            result.chop(decimalPoint.size());
    }
    if (result == QLatin1String("-0"))
        result = QStringLiteral("0");
    return result;
}

QString numberFormat(double value, int places)
{
    return ptBr().toString(value, 'f', places < 1 ? 0 : places);
}

}  // namespace utilvano::text
