/*
 * Checks the input masks without any widget, through a small model of a text field that passes
 * every proposed edit down a chain of formatters. Table cases compare the text after each key for
 * documents, postal codes, phones and amounts. Further tests cover pasting, deleting, replacing a
 * selection, initial text and the caret position. The formatters remember what they show, so each
 * case builds its own.
 */
#include "utilvano/masked/input_masked.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace utilvano;

namespace {

// A text field driven key by key through its edit filters, the way the toolkit calls them.
class Field {
public:
    explicit Field(QList<std::shared_ptr<TextInputFormatter>> formatters) : m_formatters(std::move(formatters)) {}

    QString text() const { return m_value.text; }
    // The extent is the moving end of the selection, so this is the caret even while text is
    // selected.
    int caret() const { return m_value.selectionExtent; }

    void type(const QString& keys)
    {
        // Each key is an edit of its own, unlike a paste, which reaches the formatters as one
        // change.
        for (QChar key : keys)
            replaceSelection(QString(key));
    }
    void paste(const QString& clip) { replaceSelection(clip); }
    void backspace()
    {
        if (hasSelection())
            return replaceSelection({});
        const int at = caret();
        // Removes one character of the shown text, even if it belongs to the mask. With 12345-678
        // and the caret at 6 the proposal is 12345678 with the caret at 5, and the formatter has
        // to work out that a digit must go as well.
        if (at > 0)
            propose(TextEditValue::collapsed(m_value.text.left(at - 1) + m_value.text.mid(at), at - 1));
    }
    // Works from the caret and ignores a selection; at the end of the text it proposes nothing.
    void forwardDelete()
    {
        const int at = caret();
        if (at < m_value.text.size())
            propose(TextEditValue::collapsed(m_value.text.left(at) + m_value.text.mid(at + 1), at));
    }
    // Moving the caret or selecting is not an edit, so the formatters are not called and learn of
    // the new position from the old value passed with the next edit.
    void moveTo(int position) { m_value = TextEditValue::collapsed(m_value.text, position); }
    void selectAll() { m_value = {m_value.text, 0, int(m_value.text.size())}; }

    // Every value shown while typing `keys` one by one.
    QStringList typeEach(const QString& keys)
    {
        QStringList shown;
        for (QChar key : keys) {
            type(QString(key));
            shown << text();
        }
        return shown;
    }

private:
    bool hasSelection() const { return m_value.selectionBase != m_value.selectionExtent; }
    void replaceSelection(const QString& inserted)
    {
        // A selection may run backwards, so the ends are put in order first. With nothing selected
        // both ends are equal and this is a plain insertion.
        const int from = std::min(m_value.selectionBase, m_value.selectionExtent);
        const int to = std::max(m_value.selectionBase, m_value.selectionExtent);
        propose(TextEditValue::collapsed(m_value.text.left(from) + inserted + m_value.text.mid(to),
                                         from + int(inserted.size())));
    }
    void propose(TextEditValue proposed)
    {
        // The order of the list matters: every formatter sees the same old value, but its proposal
        // is what the one before it returned. The field takes the new value after the last of them
        // has run.
        for (const auto& formatter : m_formatters)
            proposed = formatter->formatEditUpdate(m_value, proposed);
        m_value = proposed;
    }

    QList<std::shared_ptr<TextInputFormatter>> m_formatters;
    TextEditValue m_value = TextEditValue::collapsed({}, 0);
};

struct TypingCase {
    const char* name;
    // A factory and not a ready list, because the table is built once and formatters carry state;
    // each run gets new ones.
    std::function<QList<std::shared_ptr<TextInputFormatter>>()> filters;
    QString keys;
    QStringList shown;
};

void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class TypingDigitByDigit : public testing::TestWithParam<TypingCase> {};

TEST_P(TypingDigitByDigit, ShowsEachStep)
{
    Field field(GetParam().filters());
    EXPECT_EQ(field.typeEach(GetParam().keys), GetParam().shown);
    // Typing at the end must leave the caret at the end, also after the mask has added characters
    // or refused the last key.
    EXPECT_EQ(field.caret(), field.text().size());
}

// Wraps one formatter in the list factory that the table needs.
template <typename F>
std::function<QList<std::shared_ptr<TextInputFormatter>>()> only(F factory)
{
    return [factory] { return QList<std::shared_ptr<TextInputFormatter>>{factory()}; };
}

// Same as above for amounts, with the character filter first, so letters are gone before the
// amount is laid out.
template <typename F>
std::function<QList<std::shared_ptr<TextInputFormatter>>()> amount(F factory)
{
    return [factory] { return QList<std::shared_ptr<TextInputFormatter>>{InputMasked::digitsAndComma(), factory()}; };
}

// Literals of a mask appear together with the digit that follows them: the phone shows (11 after
// two digits and gains the bracket and blank with the third. A full mask ignores further digits,
// so the last text is repeated. Amounts read all digits as one number and shift the comma: 1234
// gives 12,34 with two decimals, 1,234 with three and 1.234 with none, where the dot groups
// thousands. The currency mask stops at 15 digits.
INSTANTIATE_TEST_SUITE_P(Masks, TypingDigitByDigit,
    testing::Values(
        TypingCase{"cpf_then_cnpj", only([] { return InputMasked::cnpjCpf(); }), QStringLiteral("123456789012345"),
                   {"1", "12", "123", "123.4", "123.45", "123.456", "123.456.7", "123.456.78", "123.456.789",
                    "123.456.789-0", "123.456.789-01", "12.345.678/9012", "12.345.678/9012-3",
                    "12.345.678/9012-34", "12.345.678/9012-34"}},
        TypingCase{"cnpj", only([] { return InputMasked::cnpj(); }), QStringLiteral("452871650003961"),
                   {"4", "45", "45.2", "45.28", "45.287", "45.287.1", "45.287.16", "45.287.165", "45.287.165/0",
                    "45.287.165/00", "45.287.165/000", "45.287.165/0003", "45.287.165/0003-9",
                    "45.287.165/0003-96", "45.287.165/0003-96"}},
        TypingCase{"cep", only([] { return InputMasked::cep(); }), QStringLiteral("123456789"),
                   {"1", "12", "123", "1234", "12345", "12345-6", "12345-67", "12345-678", "12345-678"}},
        TypingCase{"fone_eleven", only([] { return InputMasked::fone(std::nullopt); }), QStringLiteral("11987654321"),
                   {"(1", "(11", "(11) 9", "(11) 98", "(11) 987", "(11) 9876", "(11) 98765", "(11) 987654",
                    "(11) 9876543", "(11) 98765432", "(11) 987654321"}},
        TypingCase{"fone_ten", only([] { return InputMasked::fone(std::nullopt); }), QStringLiteral("1132654321"),
                   {"(1", "(11", "(11) 3", "(11) 32", "(11) 326", "(11) 3265", "(11) 32654", "(11) 326543",
                    "(11) 3265432", "(11) 32654321"}},
        TypingCase{"custom", only([] { return InputMasked::custom(std::nullopt); }), QStringLiteral("1234"),
                   {"1", "1.2", "1.23", "1.23"}},
        TypingCase{"letters_are_dropped", only([] { return InputMasked::cep(); }), QStringLiteral("1a-2 3"),
                   {"1", "1", "1", "12", "12", "123"}},
        TypingCase{"currency", amount([] { return InputMasked::currency(); }), QStringLiteral("123456"),
                   {"0,01", "0,12", "1,23", "12,34", "123,45", "1.234,56"}},
        TypingCase{"currency_zero", amount([] { return InputMasked::currency(); }), QStringLiteral("00"),
                   {"0,00", "0,00"}},
        TypingCase{"currency_lone_comma_refused", amount([] { return InputMasked::currency(); }), QStringLiteral(",1"),
                   {"", "0,01"}},
        TypingCase{"currency_letters_filtered", amount([] { return InputMasked::currency(); }), QStringLiteral("1a2"),
                   {"0,01", "0,01", "0,12"}},
        TypingCase{"currency_stops_at_15_digits", amount([] { return InputMasked::currency(); }),
                   QStringLiteral("1234567890123456"),
                   {"0,01", "0,12", "1,23", "12,34", "123,45", "1.234,56", "12.345,67", "123.456,78",
                    "1.234.567,89", "12.345.678,90", "123.456.789,01", "1.234.567.890,12", "12.345.678.901,23",
                    "123.456.789.012,34", "1.234.567.890.123,45", "1.234.567.890.123,45"}},
        TypingCase{"decimal_three", amount([] { return InputMasked::decimal(3); }), QStringLiteral("1234"),
                   {"0,001", "0,012", "0,123", "1,234"}},
        TypingCase{"decimal_default", amount([] { return InputMasked::decimal(); }), QStringLiteral("1234"),
                   {"0,01", "0,12", "1,23", "12,34"}},
        TypingCase{"decimal_none", amount([] { return InputMasked::decimal(0); }), QStringLiteral("1234"),
                   {"1", "12", "123", "1.234"}}),
    [](const testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

TEST(Masks, DeletingTheTwelfthDigitReturnsToTheCpfLayout)
{
    Field field({InputMasked::cnpjCpf()});
    field.type(QStringLiteral("123456789012"));
    ASSERT_EQ(field.text(), QStringLiteral("12.345.678/9012"));
    // Eleven digits remain, so the layout has to go back as well as forward; typing the digit
    // again switches it once more.
    field.backspace();
    EXPECT_EQ(field.text(), QStringLiteral("123.456.789-01"));
    field.type(QStringLiteral("2"));
    EXPECT_EQ(field.text(), QStringLiteral("12.345.678/9012"));
}

TEST(Masks, CpfCnpjStartsInTheLayoutOfItsInitialText)
{
    struct Case {
        std::optional<QString> initial;
        QString mask;
        QString digits;
    };
    // The number of digits chooses the layout, not the punctuation: twelve bare digits already
    // start as a CNPJ, and eleven as a CPF.
    const QList<Case> cases = {
        {std::nullopt, CpfCnpjTextInputFormatter::cpfMask, {}},
        {QStringLiteral("52998224725"), CpfCnpjTextInputFormatter::cpfMask, QStringLiteral("52998224725")},
        {QStringLiteral("45.287.165/0003-96"), CpfCnpjTextInputFormatter::cnpjMask, QStringLiteral("45287165000396")},
        {QStringLiteral("452871650003"), CpfCnpjTextInputFormatter::cnpjMask, QStringLiteral("452871650003")},
    };
    for (const Case& c : cases) {
        const auto formatter = InputMasked::cnpjCpf(c.initial);
        EXPECT_EQ(formatter->getMask(), c.mask) << c.initial.value_or("null").toStdString();
        // The unmasked text holds digits alone, even when the initial text came with its
        // punctuation.
        EXPECT_EQ(formatter->getUnmaskedText(), c.digits);
    }
    EXPECT_EQ(InputMasked::fone(QStringLiteral("11987654321"))->getMaskedText(), QStringLiteral("(11) 987654321"));
    EXPECT_EQ(InputMasked::custom(QStringLiteral("123"))->getUnmaskedText(), QStringLiteral("123"));
}

TEST(Masks, PastingFormatsTheWholeText)
{
    struct Case {
        QString clip;
        QString shown;
    };
    const QList<Case> cases = {
        {QStringLiteral("529.982.247-25"), QStringLiteral("529.982.247-25")},
        {QStringLiteral("45.287.165/0003-96"), QStringLiteral("45.287.165/0003-96")},
        {QStringLiteral("45287165000396"), QStringLiteral("45.287.165/0003-96")},
        {QStringLiteral(" CPF: 52998224725 "), QStringLiteral("529.982.247-25")},
        {QStringLiteral("abc"), QString()},
    };
    for (const Case& c : cases) {
        Field field({InputMasked::cnpjCpf()});
        // The whole clip arrives in one edit, so the layout is chosen from its final number of
        // digits without passing through the shorter one. Punctuation, blanks and letters in the
        // clip are dropped, and a clip without digits leaves the field empty.
        field.paste(c.clip);
        EXPECT_EQ(field.text(), c.shown) << c.clip.toStdString();
        EXPECT_EQ(field.caret(), c.shown.size());
    }
}

TEST(Masks, EditsInsideTheTextKeepTheCaretByItsDigits)
{
    struct Case {
        const char* name;
        std::function<void(Field&)> edit;
        QString shown;
        int caret;
    };
    // The caret is kept by the number of digits in front of it. Typing 9 before 12345678 makes
    // nine digits, of which the first eight stay: 91234-567. For the case behind the hyphen,
    // backspace first takes the 5 and leaves the caret at 4; the 0 then lands there and gives
    // 12340-678 with the caret at 5.
    const QList<Case> cases = {
        {"backspace on a digit", [](Field& f) { f.moveTo(2); f.backspace(); }, QStringLiteral("13456-78"), 1},
        {"backspace on the hyphen takes the digit before", [](Field& f) { f.moveTo(6); f.backspace(); },
         QStringLiteral("12346-78"), 4},
        {"delete on the hyphen takes the digit after", [](Field& f) { f.moveTo(5); f.forwardDelete(); },
         QStringLiteral("12345-78"), 5},
        {"typing at the front of a full field drops the last digit", [](Field& f) { f.moveTo(0); f.type("9"); },
         QStringLiteral("91234-567"), 1},
        {"typing behind the hyphen", [](Field& f) { f.moveTo(6); f.backspace(); f.type("0"); },
         QStringLiteral("12340-678"), 5},
        {"a selection replaced by a digit", [](Field& f) { f.selectAll(); f.type("5"); }, QStringLiteral("5"), 1},
        {"a selection removed", [](Field& f) { f.selectAll(); f.backspace(); }, QString(), 0},
    };
    for (const Case& c : cases) {
        Field field({InputMasked::cep()});
        // Every case starts from a full mask showing 12345-678 with the caret at the end.
        field.type(QStringLiteral("12345678"));
        c.edit(field);
        EXPECT_EQ(field.text(), c.shown) << c.name;
        EXPECT_EQ(field.caret(), c.caret) << c.name;
    }
}

TEST(Masks, RepeatedDigitTypedInFrontKeepsTheCaretInFront)
{
    Field field({InputMasked::cep()});
    field.type(QStringLiteral("11"));
    field.moveTo(0);
    // The text becomes 111 wherever the new digit goes, so comparing old and new text cannot tell
    // where it was typed. The caret has to come from the position of the edit.
    field.type(QStringLiteral("1"));
    EXPECT_EQ(field.text(), QStringLiteral("111"));
    EXPECT_EQ(field.caret(), 1);
}

TEST(Masks, AmountFieldEmptiedStaysEmptyAndIsEnteredFromTheRight)
{
    Field field({InputMasked::digitsAndComma(), InputMasked::currency()});
    field.type(QStringLiteral("123456"));
    field.backspace();
    EXPECT_EQ(field.text(), QStringLiteral("123,45"));
    field.selectAll();
    // Removing everything must leave the field empty and not fall back to 0,00.
    field.backspace();
    EXPECT_EQ(field.text(), QString());
    field.type(QStringLiteral("7"));
    EXPECT_EQ(field.text(), QStringLiteral("0,07"));
    // Typing in the middle still reads every digit from the right.
    field.type(QStringLiteral("89"));
    field.moveTo(1);
    // The field shows 7,89 here. The 5 goes in behind the 7, so the digits read 7589 and the
    // amount becomes 75,89. Unlike in the fixed masks, the caret then jumps to the end.
    field.type(QStringLiteral("5"));
    EXPECT_EQ(field.text(), QStringLiteral("75,89"));
    EXPECT_EQ(field.caret(), field.text().size());
}

TEST(Masks, MaskTextLaysOutDigitsLazily)
{
    // Five digits fill the first group, and the hyphen waits for a sixth.
    EXPECT_EQ(MaskTextInputFormatterDefault::maskText(QStringLiteral("#####-###"), QStringLiteral("12345")),
              QStringLiteral("12345"));
    // The hyphen in the input is skipped and the ninth digit has no place left, so it is dropped.
    EXPECT_EQ(MaskTextInputFormatterDefault::maskText(QStringLiteral("#####-###"), QStringLiteral("12345-6789")),
              QStringLiteral("12345-678"));
    EXPECT_EQ(MaskTextInputFormatterDefault::maskText(QStringLiteral("(##) #########"), QStringLiteral("1")),
              QStringLiteral("(1"));
    // One place more than the eleven digits of a CPF, which leaves room for the twelfth digit that
    // brings on the other layout.
    EXPECT_EQ(MaskTextInputFormatterDefault::capacity(CpfCnpjTextInputFormatter::cpfMask), 12);
}

}  // namespace
