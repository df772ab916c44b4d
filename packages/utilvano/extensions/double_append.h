#pragma once

#include <QByteArray>
#include <QString>

// DoubleExtension's moneyWithoutSymbol and numberFormat appended to `out`, for lines built in one
// reused string (receipt items) instead of a new string per number.
namespace DoubleExtension {

void appendMoneyWithoutSymbol(QString& out, double x);
void appendNumberFormat(QString& out, double x, int places);

// The digits alone of moneyWithoutSymbol(x), at least three ("099" for 0,99); nothing for a
// non-finite x. For fixed-width files that carry amounts in centavos.
void appendMoneyDigits(QByteArray& out, double x);

}  // namespace DoubleExtension
