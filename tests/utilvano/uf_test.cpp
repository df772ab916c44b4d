/*
 * Checks the fixed table of 27 units and the ways to find or match one by abbreviation, name or
 * number. The first test guards the table as a whole: its order, its unique codes and its
 * independence from callers. The others look units up by abbreviation and compare their fields, or
 * test a unit against loose input.
 */
#include "utilvano/utils/uf.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace utilvano;

namespace {

TEST(UF, ValuesInAbbreviationOrder)
{
    QList<UF> values = UF::values();
    // Stops the test here on a wrong size, since front() and back() need a list that is not empty.
    ASSERT_EQ(values.size(), 27);
    EXPECT_EQ(values.front().sigla(), "AC");
    EXPECT_EQ(values.front().codigo(), 12);
    EXPECT_EQ(values.back().sigla(), "TO");
    EXPECT_EQ(values.back().codigo(), 17);
    QSet<int> codes;
    for (qsizetype k = 0; k < values.size(); ++k) {
        codes.insert(values.at(k).codigo());
        EXPECT_EQ(values.at(k).sigla().size(), 2);
        EXPECT_EQ(values.at(k).sigla(), values.at(k).sigla().toUpper());
        if (k > 0) {
            // Strictly less, so this proves the order and also that no abbreviation occurs twice.
            EXPECT_LT(values.at(k - 1).sigla(), values.at(k).sigla());
        }
    }
    EXPECT_EQ(codes.size(), 27);
    // Changes only the caller's list; the next call must still return all 27, starting with AC.
    values.removeFirst();
    EXPECT_EQ(UF::values().size(), 27);
    EXPECT_EQ(UF::values().front().sigla(), "AC");
}

TEST(UF, IbgeCodesAndNames)
{
    struct Case {
        const char* sigla;
        int codigo;
        QString nome;
    };
    for (const Case& c : QList<Case>{{"SP", 35, "São Paulo"}, {"DF", 53, "Distrito Federal"}, {"MS", 50, "Mato Grosso do Sul"},
                                     {"MT", 51, "Mato Grosso"}, {"PA", 15, "Pará"}, {"PR", 41, "Paraná"},
                                     {"RO", 11, "Rondônia"}, {"RR", 14, "Roraima"}, {"AP", 16, "Amapá"},
                                     {"ES", 32, "Espírito Santo"}, {"RN", 24, "Rio Grande do Norte"}}) {
        const auto uf = UF::getBySigla(QString::fromLatin1(c.sigla));
        // A failed lookup must end the test before the optional is dereferenced below.
        ASSERT_TRUE(uf) << c.sigla;
        EXPECT_EQ(uf->codigo(), c.codigo) << c.sigla;
        EXPECT_EQ(uf->nome(), c.nome) << c.sigla;
    }
    EXPECT_EQ(UF::getBySigla(QStringLiteral("DF"))->toString(), "Distrito Federal (DF)");
    EXPECT_EQ(UF::getBySigla(QStringLiteral("SP"))->toString(), "São Paulo (SP)");
}

TEST(UF, GetBySigla)
{
    for (const char* text : {"sp", "Sp", "SP", "sP"})
        EXPECT_EQ(UF::getBySigla(QString::fromLatin1(text))->codigo(), 35) << text;
    // Case is ignored but blanks are not trimmed, and an empty or absent text finds nothing
    // instead of throwing.
    for (const std::optional<QString>& text : {std::optional<QString>(" SP"), std::optional<QString>("SP "),
                                               std::optional<QString>("XX"), std::optional<QString>(""),
                                               std::optional<QString>()})
        EXPECT_FALSE(UF::getBySigla(text)) << text.value_or("null").toStdString();
}

TEST(UF, EqualityWithTextsNumbersAndUnits)
{
    const UF parana = *UF::getBySigla(QStringLiteral("PR"));
    // A name matches without regard to case or accents, but only as a whole: "Para" below is just
    // the start of "Paraná" and fails.
    for (const QString& text : {QStringLiteral("PR"), QStringLiteral("pr"), QStringLiteral("Parana"),
                                QStringLiteral("PARANÁ"), QStringLiteral("paraná")})
        EXPECT_TRUE(parana.equals(text)) << text.toStdString();
    for (const QString& text : {QStringLiteral("Para"), QStringLiteral("PA"), QStringLiteral("PRR"), QString()})
        EXPECT_FALSE(parana.equals(text)) << text.toStdString();
    // A number is compared with codigo: 41 belongs to PR and 15 to PA.
    EXPECT_TRUE(parana.equals(41));
    EXPECT_FALSE(parana.equals(15));
    EXPECT_TRUE(parana == *UF::getBySigla(QStringLiteral("pr")));
    EXPECT_FALSE(parana == *UF::getBySigla(QStringLiteral("PA")));
    // Three letters always go by the name: "sao" is no abbreviation and no name.
    EXPECT_FALSE(UF::getBySigla(QStringLiteral("SP"))->equals(QStringLiteral("sao")));
    EXPECT_TRUE(UF::getBySigla(QStringLiteral("SP"))->equals(QStringLiteral("sao paulo")));
}

}  // namespace
