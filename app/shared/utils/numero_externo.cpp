/*
 * Parses numeric text by checking its form digit by digit before converting it, and returns
 * nothing when the form or size is wrong.
 */
#include "shared/utils/numero_externo.h"

#include <cmath>

namespace {

// QChar::isDigit would also accept digits of other scripts.
bool digito(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::optional<double> NumeroExterno::decimalNFe(QStringView texto, CampoNFe campo)
{
    const QStringView t = texto.trimmed();
    qsizetype antes = 0, depois = 0;
    bool ponto = false;
    for (const QChar c : t) {
        if (c == u'.') {
            if (ponto) return std::nullopt;
            ponto = true;
        } else if (!digito(c)) {
            return std::nullopt;
        } else if (ponto) {
            ++depois;
        } else {
            ++antes;
        }
    }
    // With 13 and 2 digits allowed, "10.50" passes, while ".5", "10." and "10.505" are refused.
    if (antes == 0 || antes > campo.inteiros) return std::nullopt;
    if (ponto && (depois == 0 || depois > campo.decimais)) return std::nullopt;
    // Plain digits and one dot: the C locale's reading is exact to the nearest double.
    bool ok = false;
    const double v = t.toString().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<qint64> NumeroExterno::inteiroNFe(QStringView texto, int digitos)
{
    const QStringView t = texto.trimmed();
    // Leading zeros count towards the size. Up to 18 digits always fit in qint64, so the loop
    // cannot overflow for such fields.
    if (t.isEmpty() || t.size() > digitos) return std::nullopt;
    qint64 v = 0;
    for (const QChar c : t) {
        if (!digito(c)) return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

bool NumeroExterno::dentroDoLimite(double valor, double maximo) { return std::isfinite(valor) && std::fabs(valor) <= maximo; }
