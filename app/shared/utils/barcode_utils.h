#pragma once

#include <QString>

namespace BarcodeUtils {

// Exactly 13 ASCII digits with a correct check digit.
bool isValidEAN13(const QString& codigo);
// The tab (leading 2) or walk-in attendance (leading 3) number in digits 2 to 12 of a valid
// EAN-13; another valid code gives its whole value. Leading zeros are dropped; an invalid code
// comes back as typed. `comPrefixo` puts "#" in front.
QString converterEAN13ToNumeroComanda(const QString& codigo, bool comPrefixo);

}  // namespace BarcodeUtils
