/*
 * Exercises the helpers that turn loose text, numbers and timestamps into the text a fiscal field
 * holds. A value goes in with its type, a required flag and length limits; it comes back
 * normalised, comes back absent, or is refused with an exception carrying the field's label and a
 * ready message. Too long is cut, too short is refused, and a missing required value has an
 * exception type of its own. Most tests run a table of inputs against exact expected text.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "fiskaro/src/campo/to_nfe.h"

using namespace fiskaro;

namespace {

// The too-short test spells this label out inside its expected message, so the two must change
// together.
const QString kLabel = QStringLiteral("Rótulo");

}  // namespace

TEST(CampoToNFe, NormalisesCutsOrLeavesAbsent)
{
    struct Caso {
        Texto valor;
        Tipo tipo;
        bool obrigatorio;
        int min, max;
        Texto esperado;
    };
    // Ten characters over the limit of 60 used below, so that row shows a cut rather than an
    // error.
    const QString setenta(70, u'a');
    // Type N keeps digits alone and leading zeros survive; the length limit applies after that, so
    // "049" with a maximum of 2 becomes "04". Type C trims the ends but keeps inner runs of
    // spaces, drops accents, and puts a hyphen in place of each character it does not accept, so
    // two ideographs become "--". A maximum of 0 means no cut. Blank or absent optional input
    // gives an absent result, not an empty text.
    const Caso casos[] = {
        {QStringLiteral("12.345.678/0001-90"), Tipo::N, true, 14, 14, QStringLiteral("12345678000190")},
        {QStringLiteral("0042"), Tipo::N, true, 4, 4, QStringLiteral("0042")},
        {QStringLiteral("1.234"), Tipo::N, true, 1, 9, QStringLiteral("1234")},
        {QStringLiteral("049"), Tipo::N, true, 2, 2, QStringLiteral("04")},
        {QStringLiteral("  Pão  de   Açúcar "), Tipo::C, true, 1, 60, QStringLiteral("Pao  de   Acucar")},
        {QStringLiteral("Pão & Queijo/Doce"), Tipo::C, true, 1, 60, QStringLiteral("Pao - Queijo-Doce")},
        {QStringLiteral("a-b_c:d;e%f\"g'h@i"), Tipo::C, true, 1, 60, QStringLiteral("a-b-c-d-e-f-g-h-i")},
        {QStringLiteral("Ok. Sim! 1+1=2 $3,00 (x)"), Tipo::C, true, 1, 60, QStringLiteral("Ok. Sim! 1+1=2 $3,00 (x)")},
        {QStringLiteral("ÉÇÃÕü ñ"), Tipo::C, true, 1, 60, QStringLiteral("ECAOu n")},
        {QStringLiteral("日本"), Tipo::C, true, 1, 60, QStringLiteral("--")},
        {setenta, Tipo::C, true, 1, 60, QString(60, u'a')},
        {QStringLiteral("qualquer coisa"), Tipo::C, true, 0, 0, QStringLiteral("qualquer coisa")},
        {QStringLiteral("   "), Tipo::C, false, 1, 60, std::nullopt},
        {std::nullopt, Tipo::N, false, 14, 14, std::nullopt},
        {QStringLiteral("\t\n"), Tipo::N, false, 2, 2, std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(toNFe(c.valor, c.tipo, c.obrigatorio, c.min, c.max, kLabel), c.esperado) << c.valor.value_or(QStringLiteral("<null>")).toStdString();
}

TEST(CampoToNFe, MissingRequiredIsItsOwnType)
{
    // Absent, empty and blank input count alike as missing. None of them may be reported as too
    // short, although the minimum here is 1.
    for (const Texto& v : {Texto(), Texto(QStringLiteral("")), Texto(QStringLiteral("  \t "))}) {
        try {
            toNFe(v, Tipo::C, true, 1, 60, QStringLiteral("Número do documento fiscal"));
            ADD_FAILURE() << "aceito";
        } catch (const CampoObrigatorioException& e) {
            EXPECT_EQ(e.label(), QStringLiteral("Número do documento fiscal"));
            EXPECT_EQ(e.message(), QStringLiteral("Campo obrigatório não informado.\nCampo: Número do documento fiscal"));
            // The base is an AppException, so the error dialogs show it.
            const AppException& app = e;
            EXPECT_EQ(QString::fromUtf8(app.what()), e.message());
        }
    }
}

TEST(CampoToNFe, TooShortNamesValueAndMinimum)
{
    struct Caso {
        const char* valor;
        Tipo tipo;
        bool obrigatorio;
        int min;
        const char* mostrado;
    };
    // The length is measured on the cleaned text. "abc" as type N loses each of its characters and
    // is then too short; since something was given, it is invalid rather than missing, even for an
    // optional field.
    const Caso casos[] = {
        {"42", Tipo::N, true, 4, "42"},
        {"abc", Tipo::N, true, 1, ""},   // no digit: empty value between the quotes
        {"abc", Tipo::N, false, 1, ""},  // also when optional
        {"x", Tipo::C, true, 2, "x"},
    };
    for (const Caso& c : casos) {
        try {
            // With a maximum of 0 nothing is cut, so the minimum is the one limit at work.
            toNFe(QString::fromUtf8(c.valor), c.tipo, c.obrigatorio, c.min, 0, kLabel);
            ADD_FAILURE() << c.valor << ": aceito";
        } catch (const CampoObrigatorioException&) {
            // This handler has to come before the one for CampoInvalidoException, which also
            // accepts a missing field and would hide the difference.
            ADD_FAILURE() << c.valor << ": tido como ausente";
        } catch (const CampoInvalidoException& e) {
            // The quotes show the text after cleaning, so the user sees an empty value where "abc"
            // was typed into a numeric field.
            EXPECT_EQ(e.message(), QStringLiteral("Valor informado é menor que o tamanho mínimo do campo.\nValor: \"%1\" - Tamanho mínimo: %2.\nCampo: Rótulo")
                                       .arg(QString::fromUtf8(c.mostrado))
                                       .arg(c.min));
        }
    }
}

TEST(CampoToNFe, EmailKeepsAnAddress)
{
    // The underscore, plus and at sign survive here, while toNFe would turn the underscore and the
    // at sign into hyphens. Accents and outer spaces go as usual.
    EXPECT_EQ(toNFeEmail(QStringLiteral("  joão_silva+nfe@loja-açaí.com.br "), false, 1, 60, kLabel),
              QStringLiteral("joao_silva+nfe@loja-acai.com.br"));
    EXPECT_EQ(limparEmail(QStringLiteral("a b;c@d/e")), QStringLiteral("a-b-c@d-e"));
    EXPECT_EQ(toNFeEmail(QStringLiteral(" "), false, 1, 60, kLabel), std::nullopt);
    // Three characters against a minimum of 6: the length is checked for e-mails too.
    EXPECT_THROW(toNFeEmail(QStringLiteral("a@b"), true, 6, 60, kLabel), CampoInvalidoException);
}

TEST(CampoToNFe, StateRegistrationKeepsLettersAndDigits)
{
    EXPECT_EQ(extractNumbersAndLetters(QStringLiteral("110.042.490-114")), QStringLiteral("110042490114"));
    EXPECT_EQ(extractNumbersAndLetters(QStringLiteral("ISENTO")), QStringLiteral("ISENTO"));
    // An accented letter is dropped, not reduced to its base letter as toNFe does, so nothing of
    // "Á" is left.
    EXPECT_EQ(extractNumbersAndLetters(QStringLiteral("Á-1 b")), QStringLiteral("1b"));
}

// Exact ties go away from zero on the stored binary value: 0.125 is a tie, 1.005 and 2.675 lie
// below theirs, 1.115 above. These pin the formatting the fiscal values rely on.
TEST(CampoDecimal, FixedDecimalsRoundTheBinaryValue)
{
    struct Caso {
        double valor;
        int casas;
        const char* esperado;
    };
    // A result that rounds to zero loses its minus sign: -0.001 gives "0.00", while -0.005 still
    // reaches "-0.01". The sum 42.3 - 50 + 15.4 carries binary residue that the rounding must
    // hide.
    const Caso casos[] = {
        {0.125, 2, "0.13"},     {-0.125, 2, "-0.13"},   {0.375, 2, "0.38"},     {2.5, 0, "3"},
        {-2.5, 0, "-3"},        {0.5, 0, "1"},          {1.00005, 4, "1.0001"}, {0.00125, 4, "0.0013"},
        {10.03125, 4, "10.0313"}, {1234.5625, 3, "1234.563"}, {1.005, 2, "1.00"},   {2.675, 2, "2.67"},
        {1.115, 2, "1.11"},     {8.5, 2, "8.50"},       {1.5, 4, "1.5000"},     {10, 2, "10.00"},
        {33.333, 2, "33.33"},   {42.3 - 50 + 15.4, 2, "7.70"}, {1e9 + 0.125, 2, "1000000000.13"},
        {-0.001, 2, "0.00"},    {-0.004, 2, "0.00"},    {-0.005, 2, "-0.01"},   {0, 2, "0.00"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(formatarDecimal(c.valor, c.casas), QString::fromLatin1(c.esperado)) << c.valor << " com " << c.casas;
    EXPECT_EQ(formatarDecimal(std::optional<double>(), 2), std::nullopt);
}

TEST(CampoDecimal, StoredTextsReadAsNumberOrZero)
{
    EXPECT_EQ(lerDecimalOuZero(QStringLiteral("12.5")), 12.5);
    EXPECT_EQ(lerDecimalOuZero(QStringLiteral(" 12.34 ")), 12.34);
    // Empty, unreadable and absent texts yield 0, so a caller cannot tell them from a stored zero.
    EXPECT_EQ(lerDecimalOuZero(QStringLiteral("")), 0);
    EXPECT_EQ(lerDecimalOuZero(QStringLiteral("doze")), 0);
    EXPECT_EQ(lerDecimalOuZero(std::nullopt), 0);
}

TEST(CampoDataHora, FiscalTextWithTheOffset)
{
    // The offset is given in seconds, -10800 here, and fixed so that the expected text does not
    // depend on the machine's own time zone.
    const QDateTime t(QDate(2024, 1, 15), QTime(10, 30), QTimeZone(-3 * 3600));
    EXPECT_EQ(formatarDataHora(t), QStringLiteral("2024-01-15T10:30:00-03:00"));
    EXPECT_EQ(formatarDataHora(std::nullopt), std::nullopt);
}
