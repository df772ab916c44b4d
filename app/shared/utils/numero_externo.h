#pragma once

#include <optional>

#include <QString>
#include <QStringView>

// Numbers that come from outside the program (a supplier's XML, a server's answer, a file, a
// scale's label) are finite and inside the range of their field, or refused.
namespace NumeroExterno {

// The most an amount typed on the sale keypads may be: 9.999.999.999,99.
inline constexpr double kValorMaximo = 9'999'999'999.99;
// The most a stock quantity or cost field takes: 999.999.999.999.
inline constexpr double kQuantidadeMaxima = 999'999'999'999.0;

// Sizes of a decimal field of the NF-e layout.
struct CampoNFe {
    int inteiros;
    int decimais;
};
inline constexpr CampoNFe kValorNFe{13, 2};          // vNF, vProd, vFrete, vICMSST ...
inline constexpr CampoNFe kQuantidadeNFe{11, 4};     // qCom, qTrib
inline constexpr CampoNFe kValorUnitarioNFe{11, 10};  // vUnCom, vUnTrib

// A decimal field of the NF-e layout: digits, at most one dot, at most `campo.inteiros` digits
// before it and `campo.decimais` after it. No sign, exponent, comma, "inf" or "nan"; blanks
// around the text are ignored.
std::optional<double> decimalNFe(QStringView texto, CampoNFe campo);

// An integer field of the layout: digits only, at most `digitos` of them.
std::optional<qint64> inteiroNFe(QStringView texto, int digitos);

// A finite number of at most `maximo` in absolute value.
bool dentroDoLimite(double valor, double maximo = kValorMaximo);

}  // namespace NumeroExterno
