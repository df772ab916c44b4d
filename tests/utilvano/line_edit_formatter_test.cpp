/*
 * Drives a real line edit with simulated key presses to check that the installed filters reformat
 * the text and put the caret where the user expects it. Each test installs its own filters on the
 * fixture's fresh widget and then types, deletes or moves the caret.
 */
#include "utilvano/masked/input_masked.h"
#include "utilvano/masked/line_edit_formatter.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

using namespace utilvano;

namespace {

class MaskedLineEdit : public testing::Test {
protected:
    void SetUp() override
    {
        edit.show();
        // Key presses are sent to a widget that is shown and has the focus, as it would be in use.
        edit.setFocus();
    }

    // Records the text after every key, so index n holds what is shown after n + 1 keys, even when
    // a key was refused.
    QStringList typeKeyByKey(const QString& keys)
    {
        QStringList shown;
        for (QChar key : keys) {
            QTest::keyClick(&edit, key.toLatin1());
            shown << edit.text();
        }
        return shown;
    }

    QLineEdit edit;
};

TEST_F(MaskedLineEdit, CpfCnpjFieldSwitchesLayoutWhileTyped)
{
    LineEditFormatter::install(&edit, {InputMasked::cnpjCpf()});
    const QStringList shown = typeKeyByKey(QStringLiteral("529982247251"));
    // The eleventh digit completes the CPF layout and the twelfth moves all the digits into the
    // CNPJ layout.
    EXPECT_EQ(shown.at(3), QStringLiteral("529.9"));
    EXPECT_EQ(shown.at(10), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(shown.at(11), QStringLiteral("52.998.224/7251"));
    EXPECT_EQ(edit.cursorPosition(), edit.text().size());

    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("529.982.247-25"));

    // Backspace right behind the hyphen takes the digit in front of it along.
    edit.setCursorPosition(12);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("529.982.242-5"));
    // Eight digits and two dots stay in front of the caret, which makes position 10.
    EXPECT_EQ(edit.cursorPosition(), 10);

    // A digit typed in the middle lands at the caret and the caret stays behind it.
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, '0');
    EXPECT_EQ(edit.text(), QStringLiteral("052.998.224-25"));
    EXPECT_EQ(edit.cursorPosition(), 1);
}

TEST_F(MaskedLineEdit, CurrencyFieldIsEnteredFromTheRight)
{
    LineEditFormatter::install(&edit, {InputMasked::digitsAndComma(), InputMasked::currency()});
    EXPECT_EQ(typeKeyByKey(QStringLiteral("12a3456")),
              (QStringList{"0,01", "0,12", "0,12", "1,23", "12,34", "123,45", "1.234,56"}));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("123,45"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QString());
    // A comma without digits leaves the field empty, while a zero counts as an entered amount and
    // shows 0,00.
    QTest::keyClick(&edit, ',');
    EXPECT_EQ(edit.text(), QString());
    QTest::keyClick(&edit, '0');
    EXPECT_EQ(edit.text(), QStringLiteral("0,00"));
}

TEST_F(MaskedLineEdit, TextSetByCodeIsTheStartOfTheNextEdit)
{
    LineEditFormatter::install(&edit, {InputMasked::cep()});
    // This text does not come from a key press, yet the next key must build on it: 8 fills the
    // last place and 9 finds the mask full.
    edit.setText(QStringLiteral("12345-67"));
    edit.end(false);
    QTest::keyClick(&edit, '8');
    EXPECT_EQ(edit.text(), QStringLiteral("12345-678"));
    QTest::keyClick(&edit, '9');
    EXPECT_EQ(edit.text(), QStringLiteral("12345-678"));
}

}  // namespace
