#pragma once

#include <QString>

// Rounding and pt-BR formatting of amounts and quantities. Formats are written by hand: they run
// for every item, receipt line and report cell.
//
// Rounding reads a value by the decimal it stands for: a product lying within a relative 1e-13 of
// a half counts as that half, so 2.675 (stored as 2.67499999999999982...) rounds to 2.68 like the
// amount the user typed. `money`, `numberFormat`, `percent` and `formatted` round the same way.
namespace DoubleExtension {

// x * 10^places rounded to an integer, halves away from zero, divided again.
double toRound(double x, int places);
// Two decimals, exact halves of a cent to the even cent (0.125 -> 0.12, 0.135 -> 0.14).
double evenRound(double x);
// Cut toward zero at `places` decimals, without tolerance (1.15 -> 1.14).
double truncateFractionalDigits(double x, int places);
// Decimals of the shortest text of x (1.5 -> 1, 2.05 -> 2, 10 -> 0).
int getQtdDecimals(double x);

// "R$", U+00A0, "#,##0.00" in pt-BR; a negative amount starts with "-".
QString money(double x);
// "#,##0.00" without the symbol; a negative amount is "-", U+00A0, the digits.
QString moneyWithoutSymbol(double x);
// "#,##0" with `places` decimals (none below 1).
QString numberFormat(double x, int places);
// 12.5 -> "12,50%".
QString percent(double x);
// "#,##0.###": up to three decimals, no trailing zeros.
QString formatted(double x);

}  // namespace DoubleExtension
