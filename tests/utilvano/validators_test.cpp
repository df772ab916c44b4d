/*
 * Fixes the verdicts and the Portuguese messages of the form-field rules, and the way a field
 * validator chains them. A rule answers hasError for an optional text and supplies a message; the
 * field validator checks the required flag first, then asks its rules in list order and returns
 * the message of the first that fails, or nullopt when the text is accepted. Absent, empty and
 * blank texts are tested separately because the rules treat them differently. Tables of cases
 * cover the document numbers, the numeric bounds and the e-mail grammar.
 */
#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/validators/input_validator.h"

#include <gtest/gtest.h>

#include <memory>

using namespace utilvano;

namespace {

// One row for the three document-number suites; error is the result expected from hasError, so
// false means the text is accepted.
struct DigitsCase {
    const char* text;
    bool error;
};

void PrintTo(const DigitsCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Keeps an absent value apart from an empty one: nullptr becomes nullopt, while "" becomes a text
// that is present and has no characters.
std::optional<QString> textOf(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// A TEST_P body runs for the instantiations of its own fixture, so each document rule needs a
// separate fixture type even though they share DigitsCase.
class CpfCase : public testing::TestWithParam<DigitsCase> {};

TEST_P(CpfCase, ChecksDigits)
{
    EXPECT_EQ(CpfValidator().hasError(textOf(GetParam().text)), GetParam().error);
}

// Null and empty pass because being required is a separate check. For 529982247 the weights 10
// down to 2 sum to 295, remainder 9 modulo 11, so the first check digit is 11 - 9 = 2; with that
// digit and weights 11 down to 2 the sum is 347, remainder 6, giving 5. Eleven equal digits such
// as 111.111.111-11 satisfy this arithmetic, so they need a refusal of their own.
INSTANTIATE_TEST_SUITE_P(Validators, CpfCase,
    testing::Values(DigitsCase{nullptr, false}, DigitsCase{"", false},
                    DigitsCase{" ", true},                 // blanks hold no digits
                    DigitsCase{"529.982.247-25", false}, DigitsCase{"52998224725", false},
                    DigitsCase{"111.444.777-35", false}, DigitsCase{"123.456.789-09", false},
                    DigitsCase{"000.000.001-91", false},   // zeros first, still a CPF
                    DigitsCase{"529.982.247-24", true},    // second check digit wrong
                    DigitsCase{"529.982.247-15", true},    // first check digit wrong
                    DigitsCase{"111.111.111-11", true},    // all digits equal
                    DigitsCase{"000.000.000-00", true},
                    DigitsCase{"5299822472", true},        // ten digits
                    DigitsCase{"529.982.247-250", true},   // twelve digits are no CPF
                    DigitsCase{"abc", true}));

class CnpjCase : public testing::TestWithParam<DigitsCase> {};

TEST_P(CnpjCase, ChecksDigits)
{
    EXPECT_EQ(CnpjValidator().hasError(textOf(GetParam().text)), GetParam().error);
}

// For 452871650003 the weighted sum is 211, remainder 2 modulo 11, so the first check digit is 9;
// the second sum is 214, remainder 5, giving 6. The all-zero number also satisfies the arithmetic
// and must be refused separately.
INSTANTIATE_TEST_SUITE_P(Validators, CnpjCase,
    testing::Values(DigitsCase{nullptr, false}, DigitsCase{"", false}, DigitsCase{"  ", true},
                    DigitsCase{"45.287.165/0003-96", false}, DigitsCase{"45287165000396", false},
                    DigitsCase{"11.222.333/0001-81", false}, DigitsCase{"00.000.000/0001-91", false},
                    DigitsCase{"45.287.165/0003-95", true},  // second check digit wrong
                    DigitsCase{"45.287.165/0003-86", true},  // first check digit wrong
                    DigitsCase{"00.000.000/0000-00", true},  // all zero
                    DigitsCase{"11.111.111/1111-11", true},
                    DigitsCase{"4528716500039", true},       // thirteen digits
                    DigitsCase{"452871650003961", true},     // fifteen digits
                    DigitsCase{"letters", true}));

class CnpjCpfCase : public testing::TestWithParam<DigitsCase> {};

TEST_P(CnpjCpfCase, PicksTheRuleByDigitCount)
{
    EXPECT_EQ(CnpjCpfValidator().hasError(textOf(GetParam().text)), GetParam().error);
}

// Up to eleven digits are judged as a CPF and more as a CNPJ. A text without digits is no error
// here, whereas the two single rules refuse " " and plain letters.
INSTANTIATE_TEST_SUITE_P(Validators, CnpjCpfCase,
    testing::Values(DigitsCase{nullptr, false}, DigitsCase{"", false}, DigitsCase{"   ", false},
                    DigitsCase{"only letters", false},
                    DigitsCase{"52998224725", false}, DigitsCase{"529.982.247-25", false},
                    DigitsCase{"45287165000396", false}, DigitsCase{"45.287.165/0003-96", false},
                    DigitsCase{"52998224724", true}, DigitsCase{"45287165000395", true},
                    DigitsCase{"5299822472", true},       // ten digits: a short CPF
                    DigitsCase{"529982247251", true},     // twelve digits: a short CNPJ
                    DigitsCase{"11111111111", true}));

TEST(Validators, RequiredRuleAndItsMessage)
{
    // With no rules in the list, only the required flag can produce a message. Blanks count as
    // missing, but " a " further down passes because something remains besides the blanks.
    const InputValidator required({}, true);
    EXPECT_EQ(required.validate(QStringLiteral("   ")), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(required.validate(std::nullopt), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(required.validate(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(InputValidator({}, true, QStringLiteral("Informe o nome")).validate(QString()),
              QStringLiteral("Informe o nome"));
    // The static form applies the same check without building a validator, and also takes a
    // message to replace the default.
    EXPECT_EQ(InputValidator::required(QStringLiteral("\t")), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(InputValidator::required(QString(), QStringLiteral("Informe a cidade")), QStringLiteral("Informe a cidade"));
    EXPECT_EQ(InputValidator::required(QStringLiteral(" a ")), std::nullopt);
}

TEST(Validators, RequiredCheckComesBeforeTheRules)
{
    const InputValidator validator({std::make_shared<CpfValidator>()}, true);
    // CpfValidator refuses a blank too, so the message shows which check ran first.
    EXPECT_EQ(validator.validate(QStringLiteral(" ")), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(validator.validate(QStringLiteral("123")), QStringLiteral("CPF inválido"));
}

TEST(Validators, BlankTextInAnOptionalField)
{
    const InputValidator cpf({std::make_shared<CpfValidator>()});
    // QString() arrives as a present, empty text, not as nullopt. The CPF rule accepts both, while
    // the number rule accepts only the absent value, as the next lines show.
    EXPECT_EQ(cpf.validate(QString()), std::nullopt);
    EXPECT_EQ(cpf.validate(QStringLiteral(" ")), QStringLiteral("CPF inválido"));
    EXPECT_EQ(InputValidator({std::make_shared<DoubleValidator>()}).validate(QString()), QStringLiteral("Formato inválido"));
    EXPECT_EQ(InputValidator({std::make_shared<DoubleValidator>()}).validate(std::nullopt), std::nullopt);
    EXPECT_EQ(InputValidator({std::make_shared<CnpjValidator>()}).validate(QStringLiteral(" ")), QStringLiteral("CNPJ inválido"));
    // These rules leave a blank alone, so an optional field may hold only spaces; refusing that is
    // the task of the required flag.
    for (const InputValidator::Rule& rule : QList<InputValidator::Rule>{
             std::make_shared<CnpjCpfValidator>(), std::make_shared<EmailValidator>(),
             std::make_shared<GreaterThanValidator>(0), std::make_shared<ValorMaximoValidator>(1)}) {
        EXPECT_EQ(InputValidator({rule}).validate(QStringLiteral("  ")), std::nullopt) << rule->getMessage().toStdString();
    }
}

TEST(Validators, FirstFailingRuleGivesTheMessage)
{
    int consulted = 0;
    // Reports an error whenever it is asked, so a count still at zero proves that an earlier rule
    // ended the chain. The lambda holds a reference to the counter, which therefore must outlive
    // the validator.
    auto spy = std::make_shared<CustomValidator>(
        [&consulted](const OptionalText&) {
            ++consulted;
            return true;
        },
        QStringLiteral("nunca"));
    const InputValidator validator(
        {std::make_shared<DoubleValidator>(), std::make_shared<ValorMaximoValidator>(999999999999.0), spy});
    EXPECT_EQ(validator.validate(QStringLiteral("abc")), QStringLiteral("Formato inválido"));
    EXPECT_EQ(consulted, 0);
    // A well-formed number, 1000000000000, which is one above the maximum: the first rule passes
    // and the second one stops the chain.
    EXPECT_EQ(validator.validate(QStringLiteral("1.000.000.000.000")), QStringLiteral("O valor máximo é 999.999.999.999"));
    EXPECT_EQ(consulted, 0);
    // Passes both number rules, so the spy is reached and its message is returned.
    EXPECT_EQ(validator.validate(QStringLiteral("10,5")), QStringLiteral("nunca"));
    EXPECT_EQ(consulted, 1);
}

TEST(Validators, CustomRuleMessageAndCheck)
{
    // The predicate returns true for an error, not for acceptance. It compares text and not value,
    // so "0,00" would not be caught.
    const CustomValidator notZero([](const OptionalText& text) { return text == QStringLiteral("0"); },
                                  QStringLiteral("Informe um valor diferente de zero"));
    EXPECT_TRUE(notZero.hasError(QStringLiteral("0")));
    EXPECT_FALSE(notZero.hasError(QStringLiteral("1")));
    EXPECT_EQ(notZero.getMessage(), QStringLiteral("Informe um valor diferente de zero"));
}

// Three expected verdicts for the same text, which shows where the format rule and the bounds
// disagree.
struct NumberCase {
    const char* text;
    bool doubleError;
    bool greaterThanZeroError;
    bool maximum100Error;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NumberRules : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberRules, ReadThePtBrForm)
{
    const auto text = textOf(GetParam().text);
    EXPECT_EQ(DoubleValidator().hasError(text), GetParam().doubleError);
    EXPECT_EQ(GreaterThanValidator(0).hasError(text), GetParam().greaterThanZeroError);
    EXPECT_EQ(ValorMaximoValidator(100).hasError(text), GetParam().maximum100Error);
}

// The dot groups thousands and the comma marks decimals, so "1.000" is 1000 and exceeds 100. The
// lower bound is exclusive, since 0 fails against 0, while the maximum is inclusive, since 100
// passes against 100. Empty and blank texts fail only the format rule.
INSTANTIATE_TEST_SUITE_P(Validators, NumberRules,
    testing::Values(NumberCase{"", true, false, false}, NumberCase{" ", true, false, false},
                    NumberCase{"0", false, true, false}, NumberCase{"0,01", false, false, false},
                    NumberCase{"-1", false, true, false}, NumberCase{"100", false, false, false},
                    NumberCase{"100,01", false, false, true},
                    NumberCase{"1.000", false, false, true},   // one thousand
                    NumberCase{"1.234,5", false, false, true}, NumberCase{"99,99", false, false, false}));

TEST(Validators, BoundsRefuseATextThatIsNoNumber)
{
    EXPECT_TRUE(DoubleValidator().hasError(QStringLiteral("12a")));
    // A bound throws on a malformed number instead of returning a verdict, so in a rule list
    // DoubleValidator has to stand before it, as in the chain test above.
    EXPECT_THROW(GreaterThanValidator(0).hasError(QStringLiteral("12a")), FormatException);
    // What the floating-point reader alone would take is no amount either: never a NaN or an
    // infinity that passes both bounds.
    for (const QString& t : {QStringLiteral("NaN"), QStringLiteral("inf"), QStringLiteral("1e400"), QStringLiteral("1e5")}) {
        // "1e400" is beyond the range of a double, but "1e5" is an ordinary finite value: it is
        // refused for its exponent notation, not its size.
        EXPECT_TRUE(DoubleValidator().hasError(t)) << t.toStdString();
        EXPECT_THROW(GreaterThanValidator(0).hasError(t), FormatException) << t.toStdString();
        EXPECT_THROW(ValorMaximoValidator(100).hasError(t), FormatException) << t.toStdString();
    }
    EXPECT_THROW(ValorMaximoValidator(0).hasError(QStringLiteral("x")), FormatException);
}

TEST(Validators, Messages)
{
    EXPECT_EQ(GreaterThanValidator(0).getMessage(), QStringLiteral("O valor deve ser maior que 0"));
    // Limits are written in the pt-BR form with at most three decimals and no padding zeros:
    // 1234.5 becomes 1.234,5 and 1234.5678 is rounded to 1.234,568.
    EXPECT_EQ(GreaterThanValidator(1234.5).getMessage(), QStringLiteral("O valor deve ser maior que 1.234,5"));
    EXPECT_EQ(ValorMaximoValidator(999999999999.0).getMessage(), QStringLiteral("O valor máximo é 999.999.999.999"));
    EXPECT_EQ(ValorMaximoValidator(1234.5678).getMessage(), QStringLiteral("O valor máximo é 1.234,568"));
    EXPECT_EQ(ValorMaximoValidator(0.5).getMessage(), QStringLiteral("O valor máximo é 0,5"));
    EXPECT_EQ(RequiredValidator().getMessage(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(EmailValidator().getMessage(), QStringLiteral("E-mail inválido"));
    EXPECT_EQ(CpfValidator().getMessage(), QStringLiteral("CPF inválido"));
    EXPECT_EQ(CnpjValidator().getMessage(), QStringLiteral("CNPJ inválido"));
    EXPECT_EQ(CnpjCpfValidator().getMessage(), QStringLiteral("CPF/CNPJ inválido"));
    EXPECT_EQ(DoubleValidator().getMessage(), QStringLiteral("Formato inválido"));
}

struct EmailCase {
    QString text;
    bool accepted;
};

void PrintTo(const EmailCase& c, std::ostream* os) { *os << '"' << c.text.toStdString() << '"'; }

class EmailGrammar : public testing::TestWithParam<EmailCase> {};

TEST_P(EmailGrammar, AcceptsOrRefuses)
{
    EXPECT_EQ(EmailValidator::validate(GetParam().text), GetParam().accepted);
    // The static check says whether the address is accepted and hasError says the opposite, so
    // both must be kept in step.
    EXPECT_EQ(EmailValidator().hasError(GetParam().text), !GetParam().accepted);
}

// The longest local part that is accepted; the refused cases use 65 units.
const QString local64(64, u'a');

// An otherwise acceptable address of exactly `length` code units.
QString addressOfLength(qsizetype length)
{
    QString address = QStringLiteral("a@");
    // Adds ten units at a time and leaves 3 to 12 for the last label. For 254, 24 rounds bring the
    // size to 242 and 12 units remain; for 255, one more round leaves 3. The labels stay short, so
    // only the total length can decide the verdict. The length must exceed 14, or no dot is added
    // and the domain has a single label.
    while (length - address.size() > 12)
        address += QString(9, u'b') + u'.';
    return address + QString(length - address.size(), u'c');
}

INSTANTIATE_TEST_SUITE_P(Accepted, EmailGrammar,
    testing::Values(EmailCase{QString(), true}, EmailCase{QStringLiteral("   "), true},
                    EmailCase{QStringLiteral("a@b.com"), true}, EmailCase{QStringLiteral("a@b.1c"), true},
                    EmailCase{QStringLiteral("joao.silva+loja@mercado.com.br"), true},
                    EmailCase{QStringLiteral("o'neil!#$%&*/=?^_`{|}~-@x.org"), true},
                    EmailCase{QStringLiteral("josé@café.com.br"), true},  // code 128 and above
                    EmailCase{QStringLiteral("user@[192.168.0.1]"), true},
                    EmailCase{QStringLiteral("user@[IPv6:2001:db8::1]"), true},
                    EmailCase{QStringLiteral("user@[IPv6:1:2:3:4:5:6:7:8]"), true},
                    EmailCase{QStringLiteral("user@[IPv6:::ffff:192.168.0.1]"), true},
                    EmailCase{QStringLiteral("user@[IPv6:1:2:3:4:5:6:1.2.3.4]"), true},
                    EmailCase{local64 + QStringLiteral("@x.com"), true},
                    EmailCase{QStringLiteral("\"a b\"@c.com"), true},
                    EmailCase{QStringLiteral("\"a@b\\\"c\"@c.com"), true},
                    EmailCase{QStringLiteral("a@") + QString(63, u'b') + QStringLiteral(".com"), true},
                    EmailCase{addressOfLength(254), true}));

INSTANTIATE_TEST_SUITE_P(Refused, EmailGrammar,
    testing::Values(EmailCase{QStringLiteral("a@b"), false}, EmailCase{QStringLiteral("a@b.c1"), false},
                    EmailCase{QStringLiteral("a@-b.com"), false}, EmailCase{QStringLiteral("a@b-.com"), false},
                    EmailCase{QStringLiteral("a.@b.com"), false}, EmailCase{QStringLiteral(".a@b.com"), false},
                    EmailCase{QStringLiteral("a..b@c.com"), false},
                    EmailCase{QString(65, u'a') + QStringLiteral("@x.com"), false},
                    EmailCase{QStringLiteral("user@[192.168.0.256]"), false},
                    EmailCase{QStringLiteral("user@[192.168.0]"), false},
                    EmailCase{QStringLiteral("user@[192.168.0.1"), false},
                    EmailCase{QStringLiteral("user@[192.168.0.1]x"), false},
                    EmailCase{QStringLiteral("user@[IPv6:2001:db8::1::2]"), false},
                    EmailCase{QStringLiteral("user@[IPv6:1:2:3:4:5:6:7]"), false},
                    EmailCase{QStringLiteral("user@[IPv6:1:::2]"), false},
                    EmailCase{QStringLiteral("user@[IPv6:12345::1]"), false},
                    EmailCase{QStringLiteral(" a@b.com"), false}, EmailCase{QStringLiteral("a@b.com "), false},
                    EmailCase{QStringLiteral("a@b..com"), false}, EmailCase{QStringLiteral("a@b.com."), false},
                    EmailCase{QStringLiteral("a"), false}, EmailCase{QStringLiteral("a@"), false},
                    EmailCase{QStringLiteral("@b.com"), false}, EmailCase{QStringLiteral("a b@c.com"), false},
                    EmailCase{QStringLiteral("\"open@c.com"), false},
                    EmailCase{QStringLiteral("a@") + QString(64, u'b') + QStringLiteral(".com"), false},
                    EmailCase{addressOfLength(255), false}, EmailCase{addressOfLength(300), false}));

}  // namespace
