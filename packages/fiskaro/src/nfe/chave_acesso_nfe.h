#pragma once

#include <QString>

#include "fiskaro/src/xml/xml_element.h"

namespace fiskaro {

// The parts of a 44-digit access key that the purchase invoices keep.
struct ChaveAcessoNFe {
    QString serie;   // 3 characters
    QString numero;  // 9 characters

    // Throws FiskaroException "A chave de acesso deve ter 44 caracteres."; nothing else is checked.
    static ChaveAcessoNFe extract(const QString& chave);
};

// What the key is made of, as the identification and the issuer hold it.
struct PartesChaveAcesso {
    Texto cUF;
    Texto dhEmi;
    Texto cnpj;
    Texto mod;
    Texto serie;
    Texto nNF;
    Texto tpEmis;  // "0" when absent
    Texto cNF;
};

// The 43 digits before the check digit, each part left-padded with zeros. Throws
// FiskaroException naming the part that is absent, not made of digits or too long.
QString chaveAcessoSemDigitoVerificador(const PartesChaveAcesso& partes);

// Modulo 11 over the digits, weights 2 to 9 from the right; remainders 0 and 1 give 0.
int calculaDigitoVerificador(const QString& digitos);

}  // namespace fiskaro
