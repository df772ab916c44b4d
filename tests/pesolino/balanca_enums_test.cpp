/*
 * Pins the stored codes, labels and texts of the scale enums, the port word that asks for
 * detection, and the exact messages of the scale exceptions. The enum tests check both directions,
 * from value to code and label and from code back to value. Each test builds its own values, so
 * they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "pesolino/src/balanca_config.h"
#include "pesolino/src/balanca_enums.h"
#include "pesolino/src/balanca_exceptions.h"

namespace {

TEST(BalancaEnums, CodesLabelsAndTextFormsInDeclarationOrder)
{
    // Joining the whole list into one string makes a changed order, code or label, or an added
    // value, fail in a single comparison.
    QStringList modelos;
    for (EnumModeloBalanca m : ModeloBalanca::values())
        modelos << QStringLiteral("%1 %2 %3").arg(ModeloBalanca::codigo(m)).arg(ModeloBalanca::label(m), ModeloBalanca::toString(m));
    EXPECT_EQ(modelos.join(QLatin1Char('|')),
              QStringLiteral("0 Toledo EnumModeloBalanca.toledo|1 UPX EnumModeloBalanca.upx|2 Elgin EnumModeloBalanca.elgin|"
                             "3 Filizola EnumModeloBalanca.filizola|4 Urano EnumModeloBalanca.urano"));
    QStringList paridades;
    for (EnumParity p : Parity::values()) paridades << QStringLiteral("%1 %2").arg(Parity::codigo(p)).arg(Parity::label(p));
    EXPECT_EQ(paridades.join(QLatin1Char('|')), QStringLiteral("0 None|1 Odd|2 Even|3 Mark|4 Space"));
    QStringList stops;
    for (EnumStopBits s : StopBits::values()) stops << QStringLiteral("%1 %2").arg(StopBits::codigo(s)).arg(StopBits::label(s));
    // two is declared last but has the code 2.
    EXPECT_EQ(stops.join(QLatin1Char('|')), QStringLiteral("0 None|1 One|3 OnePointFive|2 Two"));
    EXPECT_EQ(Parity::toString(EnumParity::none), QStringLiteral("EnumParity.none"));
    EXPECT_EQ(StopBits::toString(EnumStopBits::onePointFive), QStringLiteral("EnumStopBits.onePointFive"));
    EXPECT_EQ(Parity::descricao(EnumParity::mark), QStringLiteral("Deixa o bit de paridade definido como 1."));
}

TEST(BalancaEnums, LookupByCode)
{
    EXPECT_EQ(Parity::getByValue(3), EnumParity::mark);
    EXPECT_EQ(Parity::getByValue(4), EnumParity::space);
    // Stop bit codes differ from list positions: code 2 sits at index 3 and code 3 at index 2, so
    // a lookup by index would swap these two.
    EXPECT_EQ(StopBits::getByValue(2), EnumStopBits::two);
    EXPECT_EQ(StopBits::getByValue(3), EnumStopBits::onePointFive);
    EXPECT_EQ(ModeloBalanca::getByValue(4), EnumModeloBalanca::urano);
    // Parity and model codes both run from 0 to 4, so -1 and 5 are the nearest values outside the
    // range. An unknown code gives an empty result, not a default.
    for (int codigo : {9, -1, 5}) {
        EXPECT_FALSE(Parity::getByValue(codigo).has_value()) << codigo;
        EXPECT_FALSE(ModeloBalanca::getByValue(codigo).has_value()) << codigo;
    }
    EXPECT_FALSE(StopBits::getByValue(9).has_value());
    // An absent code stays absent; it must not turn into code 0, which is a real value in both
    // enums.
    EXPECT_FALSE(Parity::getByValue(std::nullopt).has_value());
    EXPECT_FALSE(StopBits::getByValue(std::nullopt).has_value());
}

TEST(BalancaEnums, OnlyTheStopBitsAPortHereCanUse)
{
    // A code that the lookup knows may still be unusable on a port: none has code 0 yet is not
    // supported.
    EXPECT_FALSE(StopBits::suportado(EnumStopBits::none));
    EXPECT_TRUE(StopBits::suportado(EnumStopBits::one));
    EXPECT_TRUE(StopBits::suportado(EnumStopBits::two));
#ifdef _WIN32
    EXPECT_TRUE(StopBits::suportado(EnumStopBits::onePointFive));
#else
    EXPECT_FALSE(StopBits::suportado(EnumStopBits::onePointFive));
#endif
}

TEST(BalancaConfig, AutomaticDetectionOnlyForTheWordAsWritten)
{
    auto com = [](const QString& porta) {
        return BalancaConfig(EnumModeloBalanca::toledo, porta, 4800, 8, EnumParity::none, EnumStopBits::one, 100, 3000);
    };
    EXPECT_TRUE(com(QStringLiteral("Automática")).portaAutomatica());
    // Both case and accent count in the comparison, so this text and the unaccented one below are
    // taken as ordinary port names.
    EXPECT_FALSE(com(QStringLiteral("AUTOMÁTICA")).portaAutomatica());
    EXPECT_FALSE(com(QStringLiteral("Automatica")).portaAutomatica());
    EXPECT_FALSE(com(QStringLiteral("COM1")).portaAutomatica());
}

TEST(BalancaExceptions, TextForms)
{
    EXPECT_EQ(BalancaNoDataAvailableException().message(),
              QStringLiteral("Não foi possível interpretar a resposta da balança.\n\nVerifique:\n"
                             "- Se a velocidade de comunicação (baud rate) está correto."));
    EXPECT_EQ(LeituraBalancaErroPorta().message(),
              QStringLiteral("Não foi possível iniciar a comunicação com a balança.\n\nVerifique:\n- Se a balança está conectada.\n"
                             "- Se a porta de comunicação está correta."));
    // The second argument is kept raw for valor() and also quoted on a second line of message().
    const LeituraBalancaException e(QStringLiteral("Peso negativo."), QStringLiteral("NNNNN"));
    EXPECT_EQ(e.message(), QStringLiteral("Peso negativo.\nValor retornado pela balança: \"NNNNN\""));
    EXPECT_EQ(e.valor(), QStringLiteral("NNNNN"));
    EXPECT_EQ(LeituraBalancaPesoInstavelException().message(), QStringLiteral("Peso instável"));
    EXPECT_EQ(BalancaException(QStringLiteral("x")).message(), QStringLiteral("x"));
}

}  // namespace
