/*
 * Validates EAN-13 codes and extracts the number they carry; the extraction relies on the
 * validation for the length and the digits it slices.
 */
#include "shared/utils/barcode_utils.h"

bool BarcodeUtils::isValidEAN13(const QString& codigo)
{
    if (codigo.size() != 13) return false;
    int soma = 0;
    for (int i = 0; i < 13; ++i) {
        const char16_t c = codigo[i].unicode();
        if (c < u'0' || c > u'9') return false;
        if (i < 12) soma += (c - u'0') * (i % 2 == 0 ? 1 : 3);
    }
    // For 4006381333931 the weighted sum is 89, so the check digit is 1; the outer % 10 turns 10
    // into 0.
    return (10 - soma % 10) % 10 == codigo[12].unicode() - u'0';
}

QString BarcodeUtils::converterEAN13ToNumeroComanda(const QString& codigo, bool comPrefixo)
{
    QString numero = codigo;
    if (isValidEAN13(codigo)) {
        const bool comanda = codigo[0] == u'2' || codigo[0] == u'3';
        // 2000000001234 gives 123: the prefix and the check digit are cut off.
        numero = QString::number(comanda ? codigo.mid(1, 11).toLongLong() : codigo.toLongLong());
    }
    return comPrefixo ? u'#' + numero : numero;
}
