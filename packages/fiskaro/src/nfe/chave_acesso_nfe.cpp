/*
 * Composes the first 43 digits of an invoice access key, computes a modulo 11 check digit, and
 * cuts the series and number out of a complete key. The functions do not call one another, so
 * joining digits and check digit is up to the caller.
 */
#include "fiskaro/src/nfe/chave_acesso_nfe.h"

#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

namespace {

// Accepts ASCII digits only. An empty text passes, which is why parteDaChave tests for it
// separately.
bool soDigitos(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QString parteDaChave(const Texto& value, int tamanho, const char* campo)
{
    if (!value || value->isEmpty() || !soDigitos(*value) || value->size() > tamanho)
        throw FiskaroException(QStringLiteral("Não foi possível calcular a chave de acesso: o campo \"%1\" está ausente ou "
                                              "não é numérico.")
                                   .arg(QLatin1String(campo)));
    // Padding never shortens, hence the length test above: "55" in a 9-wide part becomes
    // "000000055".
    return value->rightJustified(tamanho, QLatin1Char('0'));
}

}  // namespace

ChaveAcessoNFe ChaveAcessoNFe::extract(const QString& chave)
{
    if (chave.size() != 44) throw FiskaroException(QStringLiteral("A chave de acesso deve ter 44 caracteres."));
    // The series starts at index 22 because cUF, year and month, CNPJ and mod take 2 + 4 + 14 + 2
    // characters.
    return {chave.mid(22, 3), chave.mid(25, 9)};
}

QString chaveAcessoSemDigitoVerificador(const PartesChaveAcesso& p)
{
    // Year without century and month: characters 3-4 and 6-7 of "2024-02-15T10:30:00-03:00".
    Texto anoMes;
    // A shorter date leaves anoMes absent, so the exception names dhEmi.
    if (p.dhEmi && p.dhEmi->size() >= 7) anoMes = p.dhEmi->mid(2, 2) + p.dhEmi->mid(5, 2);
    return parteDaChave(p.cUF, 2, "cUF") + parteDaChave(anoMes, 4, "dhEmi") + parteDaChave(p.cnpj, 14, "CNPJ") +
           parteDaChave(p.mod, 2, "mod") + parteDaChave(p.serie, 3, "serie") + parteDaChave(p.nNF, 9, "nNF") +
           parteDaChave(p.tpEmis ? p.tpEmis : Texto(QStringLiteral("0")), 1, "tpEmis") + parteDaChave(p.cNF, 8, "cNF");
}

int calculaDigitoVerificador(const QString& digitos)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += (digitos[i].unicode() - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // For "261" the sum is 1*2 + 6*3 + 2*4 = 28, the remainder 6 and the digit 5. Remainders 0 and
    // 1 would give 11 and 10, which are not single digits.
    return resto < 2 ? 0 : 11 - resto;
}

}  // namespace fiskaro
