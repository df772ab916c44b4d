/*
 * Checks the 44-digit access key from three sides: its check digit, the joining of its 43 other
 * digits from separate parts, and the reading of a finished key. Expected values are written out
 * as literals, so a change to padding, order or weights shows up at once.
 */
#include <gtest/gtest.h>

#include "fiskaro/src/nfe/chave_acesso_nfe.h"
#include "fiskaro/src/xml/fiskaro_exception.h"

using namespace fiskaro;

// Digits are weighted 2 to 9 from the right, starting over at 2, and summed. The digit is 11 minus
// the remainder of the sum by 11, or 0 for remainders 0 and 1: a final 4 gives 8, so 3; a final 6
// gives 12, remainder 1, so 0.
TEST(ChaveAcessoTest, CheckDigitIsModulo11FromTheRight)
{
    const QString zeros(42, QLatin1Char('0'));
    const struct {
        QString digitos;
        int dv;
    } cases[] = {
        {zeros + QLatin1Char('4'), 3},  // remainder 8
        {zeros + QLatin1Char('0'), 0},  // remainder 0
        {zeros + QLatin1Char('6'), 0},  // 12: remainder 1
        {zeros + QLatin1Char('5'), 1},  // remainder 10
        // weight 9 at the eighth digit from the right, then 2 again at the ninth
        {QString(35, QLatin1Char('0')) + QStringLiteral("10000000"), 2},      // 9: 11 - 9
        {QString(34, QLatin1Char('0')) + QStringLiteral("100000000"), 9},     // 2: 11 - 2
        {QStringLiteral("3524011122233300018165001000000001112345678"), 0},  // worked by hand
    };
    for (const auto& c : cases) EXPECT_EQ(calculaDigitoVerificador(c.digitos), c.dv) << c.digitos.toStdString();
}

TEST(ChaveAcessoTest, PartsArePaddedAndABrokenPartFails)
{
    PartesChaveAcesso p{QStringLiteral("35"), QStringLiteral("2024-02-15T10:30:00-03:00"), QStringLiteral("11222333000181"),
                        QStringLiteral("65"), QStringLiteral("1"), QStringLiteral("42"), std::nullopt, QStringLiteral("1234")};
    // Series 1 becomes 001, number 42 becomes 000000042 and code 1234 becomes 00001234; the absent
    // part before the code counts as a single 0. Year and month, 2402, come from the emission
    // time.
    EXPECT_EQ(chaveAcessoSemDigitoVerificador(p), QStringLiteral("3524021122233300018165001000000042000001234"));

    const struct {
        const char* name;
        Texto PartesChaveAcesso::*field;
        Texto value;
    } broken[] = {
        {"no CNPJ", &PartesChaveAcesso::cnpj, std::nullopt},
        {"no emission time", &PartesChaveAcesso::dhEmi, std::nullopt},
        {"a letter in the number", &PartesChaveAcesso::nNF, QStringLiteral("12A")},
        {"a numeric code too long", &PartesChaveAcesso::cNF, QStringLiteral("123456789")},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        // A new copy for each case, so that one broken part does not carry over into the next.
        PartesChaveAcesso q = p;
        q.*b.field = b.value;
        EXPECT_THROW(chaveAcessoSemDigitoVerificador(q), FiskaroException);
    }
}

TEST(ChaveAcessoTest, ExtractKeepsSeriesAndNumber)
{
    const ChaveAcessoNFe c = ChaveAcessoNFe::extract(QStringLiteral("35240211222333000181550020000002341123456780"));
    EXPECT_EQ(c.serie, QStringLiteral("002"));
    EXPECT_EQ(c.numero, QStringLiteral("000000234"));
    try {
        // The same key without its last digit, so 43 characters.
        ChaveAcessoNFe::extract(QStringLiteral("3524021122233300018155002000000234112345678"));
        ADD_FAILURE();
    } catch (const FiskaroException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A chave de acesso deve ter 44 caracteres."));
    }
}
