#pragma once

#include <QString>

// DoubleExtension's moneyWithoutSymbol and numberFormat appended to `out`, for lines built in one
// reused string (receipt items) instead of a new string per number.
namespace DoubleExtension {

void appendMoneyWithoutSymbol(QString& out, double x);
void appendNumberFormat(QString& out, double x, int places);

}  // namespace DoubleExtension
