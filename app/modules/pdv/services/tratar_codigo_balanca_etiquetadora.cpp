/*
 * Cuts the product code and the weight or price out of a scale label by fixed positions, and
 * throws AppException when a part is not plain digits. Recognising the text as a label is left to
 * the caller.
 */
#include "modules/pdv/services/tratar_codigo_balanca_etiquetadora.h"

#include "shared/exceptions/app_exception.h"

namespace TratarCodigoBalancaEtiquetadoraUtils {
namespace {

// A label carries plain digits: a sign, blanks, an exponent or "inf" are no code and no weight.
bool soDigitos(const QString& texto)
{
    if (texto.isEmpty()) return false;
    for (const QChar c : texto)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

int getCodigoProdutoBalancaEtiquetadora(const QString& codigo)
{
    // In "2001234015007" this takes "001234", which becomes 1234. "000000" is stripped to an empty
    // text and is refused as zero.
    QString parte = codigo.mid(1, 6);
    if (!soDigitos(parte))
        throw AppException(QStringLiteral("Falha ao converter o código do produto da balança etiquetadora: '") + parte +
                           QStringLiteral("' não é um número válido."));
    while (parte.startsWith(QLatin1Char('0'))) parte.remove(0, 1);
    bool ok = false;
    const int valor = parte.toInt(&ok);
    if (parte.isEmpty() || !ok || valor == 0)
        throw AppException(QStringLiteral("O código do produto da balança etiquetadora não pode ser zero."));
    return valor;
}

double getPesoOuValor(const QString& codigo)
{
    // The 8 left out are the seven leading characters and the check digit: 13 characters leave 5.
    // In "2001234015007" that is "01500", returned as 1500 with no scaling.
    const QString parte = codigo.mid(7, codigo.size() - 8);
    bool ok = false;
    const double valor = parte.toDouble(&ok);
    if (!ok || !soDigitos(parte))
        throw AppException(QStringLiteral("Falha ao converter o valor do peso/valor: '") + parte +
                           QStringLiteral("' não é um número válido."));
    return valor;
}

}  // namespace TratarCodigoBalancaEtiquetadoraUtils
