/*
 * Drives the numeric keypad and the quantity dialog around it with synthetic key events and mouse
 * clicks, then checks the calls, values, labels and open dialogs that follow. The keypad tests
 * record what the callback receives, where an empty optional stands for backspace. The dialog
 * tests open the dialog as a running task whose outcome lands in a shared result, so they act on
 * the dialog, let the event loop run, and then look at that result. Tests that loop over cases end
 * one dialog before opening the next, because opening replaces the stored result.
 */
#include <stdexcept>
#include <vector>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "component_test.h"
#include "shared/components/dialogs/informar_quantidade_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"

namespace {
using Calls = std::vector<std::optional<QString>>;

// Delivers the press and its release synchronously, straight to the target, so the handlers have
// run on return and the target needs no real window focus. The result is whether the press ended
// up accepted.
bool sendTecladoKey(QWidget* target, Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier,
             bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text, autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text, autoRepeat);
    QApplication::sendEvent(target, &release);
    return press.isAccepted();
}

class NumericKeyboardTest : public ComponentTest {
protected:
    // The host is the Qt parent and owns the keypad, so tests never delete it. The callback only
    // appends to calls, which keeps the order in which keys were reported.
    NumericKeyboardWidget* make(NumericKeyboardOptions o = {})
    {
        auto* k = new NumericKeyboardWidget([this](const std::optional<QString>& key) { calls.push_back(key); }, o, &host);
        // A real size gives the keys a laid-out geometry, which the mouse clicks and the column
        // comparison of the empty slot depend on.
        k->resize(300, 260);
        k->show();
        return k;
    }
    Calls calls;
};
}  // namespace

// An empty expected value has two readings here: with called set it is the backspace call itself,
// otherwise it is only a filler, since the test then checks that nothing was reported. Delete
// therefore differs from backspace although both rows hold nullopt.
TEST_F(NumericKeyboardTest, PhysicalKeysGiveDigitsAndBackspaceOnly)
{
    const struct {
        const char* name;
        Qt::Key key;
        const char* text;
        Qt::KeyboardModifiers mods;
        std::optional<QString> expected;
        bool called;
    } cases[] = {
        {"digit row 5", Qt::Key_5, "5", Qt::NoModifier, QStringLiteral("5"), true},
        {"numeric pad 7", Qt::Key_7, "7", Qt::KeypadModifier, QStringLiteral("7"), true},
        {"digit 0", Qt::Key_0, "0", Qt::NoModifier, QStringLiteral("0"), true},
        {"backspace", Qt::Key_Backspace, "\b", Qt::NoModifier, std::nullopt, true},
        {"delete", Qt::Key_Delete, "\x7f", Qt::NoModifier, std::nullopt, false},
        {"letter", Qt::Key_A, "a", Qt::NoModifier, std::nullopt, false},
        {"function key", Qt::Key_F2, "", Qt::NoModifier, std::nullopt, false},
        {"plus", Qt::Key_Plus, "+", Qt::NoModifier, std::nullopt, false},
        {"enter", Qt::Key_Return, "\r", Qt::NoModifier, std::nullopt, false},
    };
    auto* k = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One keypad serves all the rows, so the record is emptied first. A size of exactly 1 then
        // also shows that the release adds no second call.
        calls.clear();
        sendTecladoKey(k->focusNode(), c.key, QString::fromLatin1(c.text), c.mods);
        if (c.called) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls.front(), c.expected);
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

TEST_F(NumericKeyboardTest, ScreenKeysGiveTheSameCallsAsThePhysicalKeys)
{
    NumericKeyboardOptions o;
    // The "00" key exists only with this option; without it the lookup of its button gives null.
    o.doubleZero = true;
    auto* k = make(o);
    const struct {
        const char* button;
        std::optional<QString> expected;
    } cases[] = {
        {"btn teclado 1", QStringLiteral("1")}, {"btn teclado 5", QStringLiteral("5")},
        {"btn teclado 9", QStringLiteral("9")}, {"btn teclado 0", QStringLiteral("0")},
        {"btn teclado 00", QStringLiteral("00")}, {"btn teclado apagar", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        calls.clear();
        auto* b = findIn<QAbstractButton>(k, QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        // "00" must arrive as one call with a two-character string, not as two calls with "0".
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls.front(), c.expected);
    }
    // A tapped key does not take the focus away from the keypad.
    for (int d = 0; d <= 9; ++d)
        EXPECT_EQ(findIn<QAbstractButton>(k, QStringLiteral("btn teclado %1").arg(d))->focusPolicy(), Qt::NoFocus);

    // The same digit comes once from the physical key and once from the screen, with no clearing
    // between, so the two entries can be compared directly.
    calls.clear();
    sendTecladoKey(k->focusNode(), Qt::Key_5, QStringLiteral("5"));
    QTest::mouseClick(findIn<QAbstractButton>(k, QStringLiteral("btn teclado 5")), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], calls[1]);
}

TEST_F(NumericKeyboardTest, AHeldKeyGivesOneCall)
{
    auto* k = make();
    QKeyEvent first(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"), false);
    QApplication::sendEvent(k->focusNode(), &first);
    for (int i = 0; i < 4; ++i) {
        // The last argument marks the press as auto-repeat, as the system does while a key is
        // held. One real press and four repeats must leave a single "3"; no release is sent in
        // between.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"), true);
        QApplication::sendEvent(k->focusNode(), &repeat);
    }
    EXPECT_EQ(calls, Calls{QStringLiteral("3")});
}

TEST_F(NumericKeyboardTest, WithoutDoubleZeroTheBottomLeftSlotIsEmptyAndInert)
{
    auto* k = make();
    EXPECT_EQ(findIn<QAbstractButton>(k, QStringLiteral("btn teclado 00")), nullptr);
    QWidget* slot = k->findChild<QWidget*>(QStringLiteral("btn teclado vazio"));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(slot), nullptr);
    // Clicks once through the keypad at the slot's centre and once on the slot itself. geometry()
    // is relative to the slot's parent, so the point is right only while the slot is a direct
    // child of the keypad.
    QTest::mouseClick(k, Qt::LeftButton, Qt::NoModifier, slot->geometry().center());
    QTest::mouseClick(slot, Qt::LeftButton);
    EXPECT_TRUE(calls.empty());
    // The slot keeps the place: "0" stays in the middle column.
    EXPECT_LT(slot->geometry().right(), findIn<QAbstractButton>(k, QStringLiteral("btn teclado 0"))->geometry().left() + 1);
}

TEST_F(NumericKeyboardTest, AGivenFocusNodeIsHeardAndRequestedFocusIsTaken)
{
    auto* field = new QWidget(&host);
    field->setFocusPolicy(Qt::StrongFocus);
    field->show();
    host.activateWindow();
    NumericKeyboardOptions o;
    // With a node given, the keypad listens there instead of on a node of its own, and focusNode()
    // returns that same widget.
    o.focusNode = field;
    o.requestFocus = true;
    auto* k = make(o);
    EXPECT_EQ(k->focusNode(), field);
    // focusWidget() of the host names the child that holds the focus inside that window, even if
    // the window system has not made the window active. Waiting also covers a request that is
    // served later from the event loop.
    ASSERT_TRUE(waitUntil([&] { return host.focusWidget() == field; }));
    sendTecladoKey(field, Qt::Key_8, QStringLiteral("8"));
    // The 9 goes to the keypad itself and must not count. An ignored key climbs to the parent, and
    // the field is a sibling, so it never sees this event; only the 8 is recorded.
    sendTecladoKey(k, Qt::Key_9, QStringLiteral("9"));
    EXPECT_EQ(calls, Calls{QStringLiteral("8")});
}

TEST_F(NumericKeyboardTest, AFailingCallbackOnAPhysicalKeyIsCaught)
{
    // The exception has to be stopped inside the widget, because Qt does not support exceptions
    // passing through its event delivery.
    auto* k = new NumericKeyboardWidget([](const std::optional<QString>&) { throw std::runtime_error("falhou"); }, {}, &host);
    k->show();
    EXPECT_NO_THROW(sendTecladoKey(k->focusNode(), Qt::Key_1, QStringLiteral("1")));
}

namespace {
class QuantidadeDialogTest : public ComponentTest {
protected:
    // Starts the dialog's task and returns the dialog while the task is still waiting for an
    // answer. The outcome object is replaced on each call, so a test that opens several dialogs
    // must finish with one result before it opens the next.
    InformarQuantidadeDialog* open(InformarQuantidadeOptions o)
    {
        result = startTask(InformarQuantidadeDialog::show(&host, std::move(o)));
        auto* d = qobject_cast<InformarQuantidadeDialog*>(top());
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one.
        // A failed cast is thus reported and null is returned.
        EXPECT_NE(d, nullptr);
        settle();
        return d;
    }
    QWidget* keypad(InformarQuantidadeDialog* d)
    {
        return d->findChild<NumericKeyboardWidget*>()->focusNode();
    }
    // Translates a short script into key presses: "<" is backspace, "+" and "-" are the step keys,
    // and the rest must be digits, since they are turned into a key by their distance from '0'.
    // For '7' that gives Key_0 + 7, which is Key_7.
    void type(InformarQuantidadeDialog* d, const QString& keys)
    {
        for (QChar c : keys) {
            if (c == QLatin1Char('<')) sendTecladoKey(keypad(d), Qt::Key_Backspace, QStringLiteral("\b"));
            else if (c == QLatin1Char('+')) sendTecladoKey(keypad(d), Qt::Key_Plus, QStringLiteral("+"));
            else if (c == QLatin1Char('-')) sendTecladoKey(keypad(d), Qt::Key_Minus, QStringLiteral("-"));
            else sendTecladoKey(keypad(d), Qt::Key(Qt::Key_0 + (c.unicode() - '0')), QString(c));
        }
    }
    // This is the text on screen, which can be shortened for a wide value; quantidade() gives the
    // number itself.
    QString shown(InformarQuantidadeDialog* d) { return findIn<QLabel>(d, QStringLiteral("quantidade"))->text(); }
    QPushButton* confirm(InformarQuantidadeDialog* d) { return findIn<QPushButton>(d, QStringLiteral("Btn Confirmar")); }
    // Return goes to the same node as the digits. The keypad reports no call for it, so closing on
    // Enter is the dialog's own reaction.
    void enter(InformarQuantidadeDialog* d) { sendTecladoKey(keypad(d), Qt::Key_Return, QStringLiteral("\r")); }

    // Outcome of the latest open(). The inner optional is empty when the dialog was cancelled and
    // holds the quantity when it was confirmed.
    std::shared_ptr<Outcome<std::optional<double>>> result;
};
}  // namespace

// The typed digits are read as one whole number and the decimal places are then split off: "125"
// with two places is 1,25, and a backspace leaves "12", so 0,12. Removing the last digit leaves
// "0", not an empty string. That is why "<<3" ends with the digits "03" and the value 3.
TEST_F(QuantidadeDialogTest, KeysFillTheValueFromTheRight)
{
    const struct {
        const char* name;
        int casas;
        const char* keys;
        double value;
        const char* text;
        const char* digits;
    } cases[] = {
        {"two places", 2, "125", 1.25, "1,25", "125"},
        {"two places, one backspace", 2, "125<", 0.12, "0,12", "12"},
        {"two places, two backspaces", 2, "125<<", 0.01, "0,01", "1"},
        {"two places, three backspaces", 2, "125<<<", 0, "0,00", "0"},
        {"three places", 3, "1500", 1.5, "1,500", "1500"},
        {"no places", 0, "1234", 1234, "1.234", "1234"},
        {"backspace first", 0, "<", 0, "0", "0"},
        {"backspace then digits", 0, "<<3", 3, "3", "03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InformarQuantidadeOptions o;
        // The starting 7 is not part of the typed digits, so the first key replaces it. No row
        // expects 7, so a key without effect would be noticed.
        o.quantidadeInicial = 7;
        o.casasDecimaisUnidade = c.casas;
        auto* d = open(o);
        ASSERT_NE(d, nullptr);
        // Builds the text expected before any key: "7" without places, "7,00" with two, "7,000"
        // with three.
        EXPECT_EQ(shown(d), c.casas == 0 ? QStringLiteral("7") : QStringLiteral("7,") + QString(c.casas, QLatin1Char('0')));
        type(d, QString::fromLatin1(c.keys));
        EXPECT_DOUBLE_EQ(d->quantidade(), c.value);
        EXPECT_EQ(shown(d), QString::fromUtf8(c.text));
        EXPECT_EQ(d->digitos(), QString::fromLatin1(c.digits));
        // Closing and waiting ends this task before the next open() replaces result. A dismissed
        // dialog must return no quantity.
        d->dismiss();
        ASSERT_TRUE(waitUntil([&] { return result->done; }));
        EXPECT_FALSE(result->value->has_value());
    }
}

TEST_F(QuantidadeDialogTest, ScreenKeysAndDoubleZeroFillLikeThePhysicalKeys)
{
    InformarQuantidadeOptions o;
    o.casasDecimaisUnidade = 2;
    auto* d = open(o);
    // The digits grow as "3", "300", "3005", and the erase key then takes off only the 5. With two
    // places "300" reads as 3,00.
    for (const char* b : {"btn teclado 3", "btn teclado 00", "btn teclado 5", "btn teclado apagar"})
        QTest::mouseClick(findIn<QAbstractButton>(d, QString::fromLatin1(b)), Qt::LeftButton);
    EXPECT_EQ(d->digitos(), QStringLiteral("300"));
    EXPECT_DOUBLE_EQ(d->quantidade(), 3.0);
    shot(d, QStringLiteral("informar_quantidade"));
}

// The button accepts a value from the minimum up, while the remove button needs a value above it.
// Enter is stricter at zero: with a minimum of 0 the button is enabled at 0, yet Enter leaves the
// dialog open.
TEST_F(QuantidadeDialogTest, TheConfirmButtonAndEnterFollowTheMinimum)
{
    const struct {
        const char* name;
        double minimum;
        const char* keys;
        bool buttonEnabled;
        bool removeEnabled;
        bool enterCloses;
    } cases[] = {
        {"sale at 0", 1, "0", false, false, false},
        {"sale at 1", 1, "1", true, false, true},
        {"sale at 2", 1, "2", true, true, true},
        {"stock count at 0", 0, "0", true, false, false},
        {"stock count at 1", 0, "1", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InformarQuantidadeOptions o;
        o.quantidadeMinima = c.minimum;
        auto* d = open(o);
        type(d, QString::fromLatin1(c.keys));
        EXPECT_EQ(confirm(d)->isEnabled(), c.buttonEnabled);
        EXPECT_EQ(findIn<QToolButton>(d, QStringLiteral("Btn remove"))->isEnabled(), c.removeEnabled);
        enter(d);
        // Half of the point is that nothing closes, which gives no event to wait for, so the loop
        // is run until quiet before done is read.
        settle();
        EXPECT_EQ(result->done, c.enterCloses);
        if (c.enterCloses) {
            // The typed text can be read as the number itself because the default unit has no
            // decimal places.
            EXPECT_DOUBLE_EQ(result->value->value(), QString::fromLatin1(c.keys).toDouble());
        } else {
            d->dismiss();
            ASSERT_TRUE(waitUntil([&] { return result->done; }));
        }
    }
}

TEST_F(QuantidadeDialogTest, AThirteenthDigitShowsTheMaximumOnceAndKeepsTheValue)
{
    InformarQuantidadeOptions o;
    o.casasDecimaisUnidade = 0;
    auto* d = open(o);
    // Twelve nines are the largest value taken; the thirteenth digit further down is refused.
    type(d, QStringLiteral("999999999999"));
    EXPECT_DOUBLE_EQ(d->quantidade(), 999'999'999'999.0);
    // Too wide for its 150 pixels: cut with an ellipsis, the whole value in the tool tip.
    auto* value = findIn<QLabel>(d, QStringLiteral("quantidade"));
    EXPECT_TRUE(value->text().endsWith(QChar(0x2026))) << value->text().toStdString();
    settle();
    EXPECT_LE(value->width(), 150);
    // The shortened text must fit the label completely, otherwise the label would cut it a second
    // time.
    EXPECT_GE(value->width(), value->sizeHint().width());
    EXPECT_EQ(value->toolTip(), QStringLiteral("999.999.999.999"));
    type(d, QStringLiteral("9"));
    auto* error = qobject_cast<ErrorDialog*>(top());
    ASSERT_NE(error, nullptr);
    bool found = false;
    // The message may sit in a label or in a text widget. For a widget without a plainText
    // property the lookup gives an empty string, which cannot match.
    for (QWidget* w : error->findChildren<QWidget*>()) {
        QString t;
        if (auto* l = qobject_cast<QLabel*>(w)) t = l->text();
        else t = w->property("plainText").toString();
        if (t.contains(QStringLiteral("O valor máximo é 999.999.999.999"))) found = true;
    }
    EXPECT_TRUE(found);
    shot(error, QStringLiteral("informar_quantidade_maximo"));
    // More keys while the error is on screen open no second one.
    d->tecla(QStringLiteral("1"));
    d->tecla(QStringLiteral("00"));
    // Two routes are the quantity dialog and one error. The refused keys meanwhile must neither
    // stack another error nor beep again, and they leave digits and value alone.
    EXPECT_EQ(ModalRoute::openRoutes().size(), 2);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(d->digitos(), QStringLiteral("999999999999"));
    EXPECT_DOUBLE_EQ(d->quantidade(), 999'999'999'999.0);
    error->dismiss();
    // Until the error has really left the top, a refused key would still count as arriving while
    // it is open.
    ASSERT_TRUE(waitUntil([&] { return top() == d; }));
    // Once it is closed the next refused key shows it again.
    d->tecla(QStringLiteral("5"));
    EXPECT_NE(qobject_cast<ErrorDialog*>(top()), nullptr);
}

// Stepping changes the value but not the typed digits. In "5+7" the plus makes the value 6 while
// the digits stay "5", so the 7 gives "57" and not "67". The minus key stops at 0, where
// confirming is disabled.
TEST_F(QuantidadeDialogTest, PlusAndMinusStepTheValueButNotTheTypedDigits)
{
    const struct {
        const char* name;
        double initial;
        const char* keys;
        double value;
    } cases[] = {
        {"plus after 5, then 7", 1, "5+7", 57},
        {"plus after 5", 1, "5+", 6},
        {"minus at 0", 1, "0-", 0},
        {"minus at 1", 1, "1-", 0},
        {"minus twice at 1", 1, "1--", 0},
        {"plus from the initial value", 3, "+", 4},
        {"minus from the initial value", 3, "-", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InformarQuantidadeOptions o;
        o.quantidadeInicial = c.initial;
        auto* d = open(o);
        type(d, QString::fromLatin1(c.keys));
        EXPECT_DOUBLE_EQ(d->quantidade(), c.value);
        EXPECT_EQ(confirm(d)->isEnabled(), c.value > 0);
        d->dismiss();
        ASSERT_TRUE(waitUntil([&] { return result->done; }));
    }
}

TEST_F(QuantidadeDialogTest, TheStepButtonsChangeTheValueAndGiveTheFocusBackToTheKeypad)
{
    std::vector<double> changes;
    InformarQuantidadeOptions o;
    o.quantidadeInicial = 2;
    o.onChanged = [&](double v) { changes.push_back(v); };
    auto* d = open(o);
    host.activateWindow();
    auto* add = findIn<QToolButton>(d, QStringLiteral("Btn add"));
    auto* remove = findIn<QToolButton>(d, QStringLiteral("Btn remove"));
    // The clicks give 3, 2 and 1. At 1 the remove button is disabled, so the further click below
    // changes nothing and adds no entry to changes, although the minus key can go down to 0.
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::mouseClick(remove, Qt::LeftButton);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(d->quantidade(), 1);
    EXPECT_FALSE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(d->quantidade(), 1);
    // Steps leave no typed digits behind, so the 4 replaces the 1 and does not make 14.
    type(d, QStringLiteral("4"));
    EXPECT_EQ(changes, (std::vector<double>{3, 2, 1, 4}));
    // The mouse clicks on the step buttons must not keep the focus, or the next physical key would
    // miss the keypad.
    EXPECT_EQ(d->window()->focusWidget(), keypad(d));
    confirm(d)->click();
    ASSERT_TRUE(waitUntil([&] { return result->done; }));
    EXPECT_DOUBLE_EQ(result->value->value(), 4);
}

TEST_F(QuantidadeDialogTest, AboveNineHundredNinetyNineASecondConfirmationIsAsked)
{
    struct Case {
        const char* name;
        const char* keys;
        std::optional<double> answer;  // nothing: cancelled
        bool asked;
        // Nothing here means that the dialog is still open after Enter.
        std::optional<double> closedWith;
    };
    // In the first row the answer 5 is a trap: the dialog must close with 999, so a 5 would show
    // that the question was asked after all.
    const Case cases[] = {
        {"999 is not asked", "999", 5, false, 999},
        {"1000 cancelled stays open", "1000", std::nullopt, true, std::nullopt},
        {"1000 confirmed as typed", "1000", 1000, true, 1000},
        {"1000 replaced by the answer", "1000", 1200, true, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        InformarQuantidadeOptions o;
        // EXPECT is used inside because ASSERT contains a plain return, which a coroutine may not
        // have. The body never suspends, so the captured references are used only during the call.
        o.confirmarQuantidade = [&](QWidget*, int casas, double q) -> QCoro::Task<std::optional<double>> {
            ++asked;
            EXPECT_EQ(casas, 0);
            EXPECT_DOUBLE_EQ(q, 1000);
            co_return c.answer;
        };
        auto* d = open(o);
        type(d, QString::fromLatin1(c.keys));
        enter(d);
        settle();
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        // Stops here on a mismatch, because the next lines read a value that exists only once the
        // task is done.
        ASSERT_EQ(result->done, c.closedWith.has_value());
        if (c.closedWith) {
            EXPECT_DOUBLE_EQ(result->value->value(), *c.closedWith);
        } else {
            // After a cancelled question the dialog must leave its saving state, or it could not
            // be confirmed again.
            EXPECT_FALSE(d->salvando());
            EXPECT_EQ(top(), d);
            d->dismiss();
            ASSERT_TRUE(waitUntil([&] { return result->done; }));
        }
    }
}

TEST_F(QuantidadeDialogTest, WithoutAGivenConfirmationAQuestionIsAsked)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        auto* d = open({});
        type(d, QStringLiteral("1500"));
        confirm(d)->click();
        // The question is opened from the confirm click and may appear only after the event loop
        // has run.
        ASSERT_TRUE(waitUntil([&] { return top() != d; }));
        auto* question = qobject_cast<DefaultDialog*>(top());
        ASSERT_NE(question, nullptr);
        EXPECT_NE(findIn<QLabel>(question, QStringLiteral("dialogTitle")), nullptr);
        EXPECT_EQ(findIn<QLabel>(question, QStringLiteral("dialogTitle"))->text(), QStringLiteral("Confirme a quantidade do item"));
        if (!yes) shot(question, QStringLiteral("informar_quantidade_confirmar"));
        // Only the confirm button accepts the 1500; dismissing the question counts as no and
        // returns to the quantity dialog with its task still running.
        if (yes) findIn<QPushButton>(question, QStringLiteral("btn confirmar"))->click();
        else question->dismiss();
        settle();
        if (yes) {
            ASSERT_TRUE(waitUntil([&] { return result->done; }));
            EXPECT_DOUBLE_EQ(result->value->value(), 1500);
        } else {
            EXPECT_FALSE(result->done);
            EXPECT_EQ(top(), d);
            d->dismiss();
            ASSERT_TRUE(waitUntil([&] { return result->done; }));
        }
    }
}

TEST_F(QuantidadeDialogTest, ARefusedValueIsShownAndTheDialogStaysOpen)
{
    std::vector<double> validated;
    InformarQuantidadeOptions o;
    // Throwing is how the caller refuses a value; the dialog shows an error and stays open.
    o.onValidate = [&](double v) {
        validated.push_back(v);
        if (v > 5) throw std::runtime_error("Estoque insuficiente");
    };
    auto* d = open(o);
    type(d, QStringLiteral("8"));
    enter(d);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ErrorDialog*>(top()) != nullptr; }));
    // The saving state lasts as long as the error is on screen and ends only after it is closed,
    // which the wait below checks together with the top route.
    EXPECT_TRUE(d->salvando());
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return top() == d && !d->salvando(); }));
    EXPECT_FALSE(result->done);
    EXPECT_DOUBLE_EQ(d->quantidade(), 8);
    // The refused 8 is still there to edit: the backspace leaves "0", the 3 makes "03", and 3
    // passes the limit of 5. Each Enter validates once, hence 8 and then 3.
    type(d, QStringLiteral("<3"));
    enter(d);
    ASSERT_TRUE(waitUntil([&] { return result->done; }));
    EXPECT_DOUBLE_EQ(result->value->value(), 3);
    EXPECT_EQ(validated, (std::vector<double>{8, 3}));
}

TEST_F(QuantidadeDialogTest, TheCallerPartsAreShownAndATapOutsideDoesNotClose)
{
    InformarQuantidadeOptions o;
    // Created without a parent and handed to the dialog, which must show this very widget and not
    // a copy.
    auto* summary = new QLabel(QStringLiteral("Refrigerante 2 L  R$ 9,90"));
    summary->setObjectName(QStringLiteral("resumo"));
    o.child = summary;
    o.confirmText = QStringLiteral("adicionar");
    auto* d = open(o);
    EXPECT_EQ(findIn<QLabel>(d, QStringLiteral("resumo")), summary);
    EXPECT_EQ(confirm(d)->text(), QStringLiteral("ADICIONAR"));
    QStringList labels;
    // Cancel has to come first, since the click at the end of the test takes the front widget as
    // the cancel button.
    for (QWidget* w : d->actionWidgets()) labels << qobject_cast<QPushButton*>(w)->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("CANCELAR"), QStringLiteral("ADICIONAR")}));
    d->tapOutside();
    // Neither a tap outside nor Escape may end the task; the cancel button does, and gives an
    // empty result.
    sendTecladoKey(keypad(d), Qt::Key_Escape, QString());
    settle();
    EXPECT_FALSE(result->done);
    shot(d, QStringLiteral("informar_quantidade_resumo"));
    qobject_cast<QPushButton*>(d->actionWidgets().front())->click();
    ASSERT_TRUE(waitUntil([&] { return result->done; }));
    EXPECT_FALSE(result->value->has_value());
}
