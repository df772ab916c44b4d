#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "shared/utils/numero_externo.h"

using namespace NumeroExterno;

namespace {

// The layout's decimals: digits, one dot, its sizes; nothing a C reader also takes.
TEST(NumeroExterno, DecimalNFeTakesOnlyTheLayoutsForms)
{
    const std::pair<const char*, double> aceitos[] = {
        {"0", 0},          {"1500.50", 1500.5},     {"1500", 1500},     {"0.01", 0.01},
        {" 12.5 ", 12.5},  {"9999999999999.99", 9999999999999.99}, {"007.10", 7.1},
    };
    for (const auto& [texto, valor] : aceitos) {
        const auto v = decimalNFe(QString::fromLatin1(texto), kValorNFe);
        ASSERT_TRUE(v) << texto;
        EXPECT_DOUBLE_EQ(*v, valor) << texto;
    }
    for (const char* texto : {"", " ", "-5", "+5", "1e308", "1E5", "INF", "inf", "NaN", "Infinity", "0x10", "12,50",
                              "12,50abc", "1.2.3", ".5", "5.", "10000000000000.00", "1.001", "１２"})
        EXPECT_FALSE(decimalNFe(QString::fromUtf8(texto), kValorNFe)) << texto;
    EXPECT_TRUE(decimalNFe(u"12345678901.1234", kQuantidadeNFe));
    EXPECT_FALSE(decimalNFe(u"123456789012", kQuantidadeNFe)) << "12 integer digits";
    EXPECT_FALSE(decimalNFe(u"1.12345", kQuantidadeNFe)) << "5 decimals";
    EXPECT_TRUE(decimalNFe(u"1.0123456789", kValorUnitarioNFe));
}

TEST(NumeroExterno, IntegersAndLimits)
{
    EXPECT_EQ(inteiroNFe(u"001", 3), 1);
    EXPECT_EQ(inteiroNFe(u"999999999", 9), 999999999);
    for (const char16_t* t : {u"", u"-1", u"1000", u"1.0", u"1e2", u"+1"}) EXPECT_FALSE(inteiroNFe(t, 3)) << QString::fromUtf16(t).toStdString();

    EXPECT_TRUE(dentroDoLimite(kValorMaximo));
    EXPECT_TRUE(dentroDoLimite(-kValorMaximo));
    EXPECT_FALSE(dentroDoLimite(10'000'000'000.0));
    EXPECT_FALSE(dentroDoLimite(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(dentroDoLimite(std::nan("")));
    EXPECT_TRUE(dentroDoLimite(kQuantidadeMaxima, kQuantidadeMaxima));
    EXPECT_FALSE(dentroDoLimite(1e12 + 1, kQuantidadeMaxima));
}

}  // namespace
