#pragma once

#include <QString>

// The parts of an EAN-13 label printed by a label-printing scale: "2", six digits of the
// product's scale code, five digits of grams or cents, and a check digit that is not read.
namespace TratarCodigoBalancaEtiquetadoraUtils {

// Characters 2 to 7 without leading zeros; fails when nothing is left.
int getCodigoProdutoBalancaEtiquetadora(const QString& codigo);
// The characters from the 8th up to, not including, the last, as a number.
double getPesoOuValor(const QString& codigo);

}  // namespace TratarCodigoBalancaEtiquetadoraUtils
