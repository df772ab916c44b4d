/*
 * Exercises the form field widgets through Qt key, mouse and wheel events and checks what a user
 * and a surrounding form would see: text, value, focus, buttons, error message and saved value.
 * The fixture tests build a widget, put it in the shared host with place(), give it the keyboard
 * with focus(), send input and read the state back. Callbacks write into local variables captured
 * by reference, so the order and number of notifications can be checked as well. FakeUrls stands
 * in for the system opener, and one table test runs the numeric formatter with no widget at all.
 */
#include <vector>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>
#include <QAbstractItemView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QSpinBox>
#include <QScrollBar>
#include <QScrollArea>

#include "component_test.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/cep_form_field_widget.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/form/date_time_form_field_widget.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/form/numeric_up_down_formatter.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/components/form/telefone_form_field_widget.h"
#include "shared/components/form/uf_form_field_widget.h"
#include "shared/plugins/share_services.h"

namespace {

// Records the addresses instead of opening them; answers as told.
class FakeUrls : public IUrlOpener {
public:
    bool open(const QUrl& url) override
    {
        // The address is stored before the answer is given, so a refused attempt is recorded too.
        opened.push_back(url);
        return answer;
    }
    // Kept in call order, so back() is the latest address and size() counts the attempts.
    std::vector<QUrl> opened;
    // False plays a system with no application for the address, which makes the phone field show
    // its error dialog.
    bool answer = true;
};

// Sends one key event and tells whether the field consumed it.
bool sendKey(QWidget* target, QEvent::Type type, Qt::Key key, bool autoRepeat = false)
{
    // The event is built by hand because QTest::keyClick neither marks a key as auto-repeated nor
    // reports acceptance. sendEvent delivers synchronously, so the event can live on the stack and
    // its accepted flag is final when the call returns.
    QKeyEvent e(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}

void typeText(QLineEdit* edit, const QString& text)
{
    // One click per character lets the field's formatter judge each intermediate text, as with a
    // real typist. toLatin1() limits this to Latin-1 characters; others would arrive as a zero
    // character.
    for (QChar c : text) QTest::keyClick(edit, c.toLatin1());
}

// Shared helpers for putting a field on the host window and moving the keyboard focus in and out
// of it. Widgets are children of the host, so Qt's parent ownership frees them unless a test
// deletes them earlier.
class FormFieldsTest : public ComponentTest {
protected:
    template <typename W>
    W* place(W* w)
    {
        // setParent() hides a widget, so show() has to come after it. Fields placed in the same
        // test share this position and overlap, the later one on top.
        w->setParent(&host);
        w->setGeometry(20, 20, 360, w->sizeHint().height());
        w->show();
        settle();
        return w;
    }
    // A second focusable widget, to take the focus away from a field.
    QLineEdit* elsewhere()
    {
        // Created on first use and then reused, so a test may call this as often as it likes and
        // still has a single place to send the focus. Its position keeps it clear of placed
        // fields.
        if (!other_) {
            other_ = new QLineEdit(&host);
            other_->setGeometry(600, 600, 200, 40);
            other_->show();
        }
        return other_;
    }
    void focus(QWidget* w)
    {
        // A widget has real keyboard focus only inside the active window. Without activation
        // hasFocus() would stay false and the focus-dependent checks would fail.
        host.activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        settle();
    }

private:
    // Not deleted here: the host is its Qt parent and owns it.
    QLineEdit* other_ = nullptr;
};

}  // namespace

// ---- numeric field ----

TEST_F(FormFieldsTest, NumericFieldRefusesTypingBeyondItsMaximumAndGroupsThousands)
{
    std::vector<double> changes;
    auto* bounded = place(new NumericUpDownFormFieldWidget({.label = QStringLiteral("Série"), .maximo = 999}));
    focus(bounded->edit());
    // The field accepts 1, 10 and 100, then refuses the fourth key because 1000 exceeds 999. The
    // text therefore stays at 100 instead of being cut or clamped to 999.
    typeText(bounded->edit(), QStringLiteral("1000"));
    EXPECT_EQ(bounded->edit()->text(), QStringLiteral("100"));
    EXPECT_EQ(bounded->value(), 100);

    auto* open = place(new NumericUpDownFormFieldWidget(
        {.label = QStringLiteral("Quantidade"), .onChanged = [&](double v) { changes.push_back(v); }}));
    focus(open->edit());
    typeText(open->edit(), QStringLiteral("12345"));
    // The fifth key turns "1.234" into "1.2345", which is regrouped as "12.345". That text has six
    // characters, so caret position 6 is the end and further typing continues there.
    EXPECT_EQ(open->edit()->text(), QStringLiteral("12.345"));
    EXPECT_EQ(open->edit()->cursorPosition(), 6);
    EXPECT_EQ(open->value(), 12345);
    ASSERT_FALSE(changes.empty());
    // Only the last notification is checked; it has to carry the number without its grouping
    // point.
    EXPECT_EQ(changes.back(), 12345);
    // Letters never get in; deleting regroups.
    QTest::keyClick(open->edit(), 'a');
    EXPECT_EQ(open->edit()->text(), QStringLiteral("12.345"));
    QTest::keyClick(open->edit(), Qt::Key_Backspace);
    // Backspace leaves "12.34", and regrouping moves the point to give "1.234". The point is
    // presentation only, so the value is 1234.
    EXPECT_EQ(open->edit()->text(), QStringLiteral("1.234"));
    EXPECT_EQ(open->value(), 1234);
}

TEST_F(FormFieldsTest, NumericFieldArrowKeysStepOnPressAndRepeatAndPassOnAtTheBounds)
{
    // Starting one below the maximum lets a single Arrow Up reach the bound and the next one run
    // into it.
    auto* f = place(new NumericUpDownFormFieldWidget({.label = QStringLiteral("Série"), .initialValue = 998, .maximo = 999}));
    focus(f->edit());

    EXPECT_TRUE(sendKey(f->edit(), QEvent::KeyPress, Qt::Key_Up));
    EXPECT_EQ(f->value(), 999);
    EXPECT_EQ(f->edit()->text(), QStringLiteral("999"));
    // At the maximum the key is not taken, so the form may use it.
    EXPECT_FALSE(sendKey(f->edit(), QEvent::KeyPress, Qt::Key_Up));
    EXPECT_EQ(f->value(), 999);
    EXPECT_FALSE(f->increaseButton()->isEnabled());
    EXPECT_TRUE(f->decreaseButton()->isEnabled());

    // Releases are taken and change nothing; a held key repeats the step.
    EXPECT_TRUE(sendKey(f->edit(), QEvent::KeyRelease, Qt::Key_Down));
    EXPECT_EQ(f->value(), 999);
    EXPECT_TRUE(sendKey(f->edit(), QEvent::KeyPress, Qt::Key_Down));
    EXPECT_TRUE(sendKey(f->edit(), QEvent::KeyPress, Qt::Key_Down, true));
    EXPECT_TRUE(sendKey(f->edit(), QEvent::KeyPress, Qt::Key_Down, true));
    // The release carries the repeat flag, as the system sends between repeats of a held key. It
    // must not count as a step: one press and two repeats take 999 down to 996.
    EXPECT_TRUE(sendKey(f->edit(), QEvent::KeyRelease, Qt::Key_Down, true));
    EXPECT_EQ(f->value(), 996);

    // At the minimum: "Diminuir" off, Arrow Down passes on.
    EXPECT_TRUE(f->setValue(-50));
    // setValue() clamps to the bounds, so -50 becomes 0, and it returned true because the value
    // moved from 996.
    EXPECT_EQ(f->value(), 0);
    // The value is already 0, so nothing changes and the result is false. The return value reports
    // a change, not whether the argument was within bounds.
    EXPECT_FALSE(f->setValue(0));
    EXPECT_FALSE(f->decreaseButton()->isEnabled());
    EXPECT_FALSE(sendKey(f->edit(), QEvent::KeyPress, Qt::Key_Down));
    EXPECT_EQ(f->edit()->text(), QStringLiteral("0"));
}

TEST_F(FormFieldsTest, NumericFieldButtonsStepSaveAndShowWithFocusOrValue)
{
    // Starts at a value the field would not deliver here, so a save that never calls back is
    // noticed.
    double saved = -1;
    auto* f = place(new NumericUpDownFormFieldWidget({.label = QStringLiteral("Dias"), .onSaved = [&](double v) { saved = v; }}));
    elsewhere();
    // The focus must be outside the field first; an empty field shows its buttons only while it
    // has the focus.
    focus(elsewhere());
    EXPECT_TRUE(f->edit()->text().isEmpty());
    EXPECT_FALSE(f->increaseButton()->isVisible());
    EXPECT_FALSE(f->decreaseButton()->isVisible());

    focus(f->edit());
    EXPECT_TRUE(f->increaseButton()->isVisible());
    EXPECT_TRUE(f->decreaseButton()->isVisible());
    EXPECT_EQ(f->increaseButton()->toolTip(), QStringLiteral("Aumentar"));
    EXPECT_EQ(f->decreaseButton()->toolTip(), QStringLiteral("Diminuir"));
    QTest::mouseClick(f->increaseButton(), Qt::LeftButton);
    QTest::mouseClick(f->increaseButton(), Qt::LeftButton);
    QTest::mouseClick(f->decreaseButton(), Qt::LeftButton);
    // An empty field steps as if it held zero: up to 1, up to 2, down to 1.
    EXPECT_EQ(f->edit()->text(), QStringLiteral("1"));
    EXPECT_TRUE(f->edit()->hasFocus()) << "the buttons leave the focus in the field";

    // With a value they stay when the focus leaves; a disabled field hides them.
    focus(elsewhere());
    EXPECT_TRUE(f->increaseButton()->isVisible());
    f->setEnabled(false);
    EXPECT_FALSE(f->increaseButton()->isVisible());
    // The field is disabled by now, yet saving still delivers its value. Being disabled blocks
    // input, not the save.
    f->save();
    EXPECT_EQ(saved, 1);

    // Disabling through the options must have the same effect as calling setEnabled(false) later,
    // even with a value that would otherwise keep the buttons visible.
    auto* disabled = place(new NumericUpDownFormFieldWidget({.label = QStringLiteral("Bloqueado"), .initialValue = 3, .enabled = false}));
    EXPECT_FALSE(disabled->edit()->isEnabled());
    EXPECT_FALSE(disabled->increaseButton()->isVisible());
    EXPECT_FALSE(disabled->increaseButton()->isEnabled());

    // Step 0: always a value, so shown whenever enabled.
    auto* fixed = place(new NumericUpDownFormFieldWidget({.label = QStringLiteral("Fixo"), .step = 0}));
    focus(elsewhere());
    EXPECT_TRUE(fixed->increaseButton()->isVisible());
}

TEST_F(FormFieldsTest, NumericFieldStartsFromItsInitialValueOrTheCallersText)
{
    auto* f = place(new NumericUpDownFormFieldWidget({.label = QStringLiteral("Limite"), .initialValue = 5}));
    EXPECT_EQ(f->edit()->text(), QStringLiteral("5"));
    EXPECT_EQ(f->value(), 5);

    auto* given = new QLineEdit(QStringLiteral("1.250"));
    auto* g = place(new NumericUpDownFormFieldWidget({.label = QStringLiteral("Estoque"), .edit = given}));
    EXPECT_EQ(g->edit(), given);
    // The point in the caller's text is read as a thousands separator, so "1.250" is 1250 and not
    // one and a quarter.
    EXPECT_EQ(g->value(), 1250);
    // The new number is written, regrouped, into the very line edit the caller handed over, so the
    // caller's pointer keeps showing the field's text.
    EXPECT_TRUE(g->setValue(1251));
    EXPECT_EQ(given->text(), QStringLiteral("1.251"));

    auto* required = place(new NumericUpDownFormFieldWidget({.label = QStringLiteral("Número"), .required = true}));
    // The asterisk is added by the field when it is required; the caller passes the bare label.
    EXPECT_EQ(required->labelText(), QStringLiteral("* Número"));
    EXPECT_FALSE(required->validate());
    EXPECT_EQ(required->errorText(), QStringLiteral("Campo obrigatório"));
}

// ---- CEP ----

TEST_F(FormFieldsTest, CepFieldValidation)
{
    // An empty optional field is valid, an empty required one reports the missing value, and a
    // partial entry is invalid either way. The nine-digit row passes because the extra digit does
    // not enter the field. A nullopt error stands for a valid field in both checks below.
    const struct {
        const char* typed;
        bool required;
        std::optional<QString> error;
    } cases[] = {
        {"", false, std::nullopt},
        {"1234567", false, QStringLiteral("CEP inválido")},
        {"12345678", false, std::nullopt},
        {"", true, QStringLiteral("Campo obrigatório")},
        {"1", true, QStringLiteral("CEP inválido")},
        {"123456789", true, std::nullopt},
    };
    for (const auto& c : cases) {
        QStringList changes;
        auto* f = place(new CepFormFieldWidget(
            {.required = c.required, .onChanged = [&](const QString& t) { changes << t; }}));
        focus(f->edit());
        typeText(f->edit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(f->validate(), !c.error) << c.typed;
        EXPECT_EQ(f->errorText(), c.error) << c.typed;
        // Seven keys give "12345-67", with the hyphen put in after the fifth digit. The count of
        // seven shows that inserting the hyphen does not cause a notification of its own.
        if (QByteArray(c.typed) == "1234567") {
            EXPECT_EQ(f->edit()->text(), QStringLiteral("12345-67"));
            EXPECT_EQ(changes.size(), 7);
            EXPECT_EQ(changes.back(), QStringLiteral("12345-67"));
        }
        // Deleted in each round so the next field starts on an empty host, and before the list its
        // callback refers to goes out of scope.
        delete f;
    }
}

TEST_F(FormFieldsTest, CepFieldKeepsTheCallersLineEditAndSavesItsText)
{
    auto* given = new QLineEdit;
    QString saved;
    auto* f = place(new CepFormFieldWidget({.edit = given, .onSaved = [&](const QString& t) { saved = t; }, .required = true}));
    EXPECT_EQ(f->edit(), given);
    // The field gives the caller's line edit its own object name, which is how other code can find
    // it in the widget tree.
    EXPECT_EQ(given->objectName(), QStringLiteral("Cep"));
    EXPECT_EQ(f->labelText(), QStringLiteral("* CEP"));
    given->setText(QStringLiteral("01310-100"));  // as an address lookup would
    focus(given);
    // Puts the caret at the end without selecting anything. With a selection the key would replace
    // text instead of trying to extend it.
    given->end(false);
    // The text already holds eight digits and a hyphen, nine characters in all, so this key must
    // be dropped and the text left as it was.
    QTest::keyClick(given, '9');
    EXPECT_EQ(given->text(), QStringLiteral("01310-100")) << "nine digits at most";
    f->save();
    EXPECT_EQ(saved, QStringLiteral("01310-100"));
    f->setEnabled(false);
    EXPECT_FALSE(given->isEnabled());
}

// ---- date ----

TEST_F(FormFieldsTest, DateFieldPicksWithinTenYearsAndShowsDayMonthYear)
{
    std::optional<QDate> saved;
    int validated = 0;
    // No required flag is passed here, yet the label gets its asterisk and an empty date fails
    // validation: this field is required by default.
    auto* f = place(new DateTimeFormFieldWidget(
        {.label = QStringLiteral("Data inicial"),
         .onSaved = [&](std::optional<QDate> d) { saved = d; },
         .validator = [&](std::optional<QDate> d) -> std::optional<QString> {
             // Counts the calls to show the order of the checks. For an empty required field the
             // count stays 0, because the field reports the missing value before asking this
             // validator.
             ++validated;
             if (d && d->dayOfWeek() == Qt::Sunday) return QStringLiteral("Domingo não");
             // An empty string counts as "no error", just as nullopt would; the later validate()
             // on a Thursday relies on that.
             return QString();
         }}));
    EXPECT_EQ(f->labelText(), QStringLiteral("* Data inicial"));
    EXPECT_TRUE(f->edit()->isReadOnly());
    EXPECT_FALSE(f->validate());
    EXPECT_EQ(f->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(validated, 0);

    // The line edit is read-only, so a click on it opens the picker instead of starting to type.
    QTest::mouseClick(f->edit(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return top() != nullptr; }));
    auto* calendar = top()->findChild<QCalendarWidget*>(QStringLiteral("datePicker"));
    ASSERT_NE(calendar, nullptr);
    // The limits are worked out from the current year. In 2026 they would be 1 January 2021 and 1
    // January 2031, so of the last year only its first day can be picked.
    const int year = QDate::currentDate().year();
    EXPECT_EQ(calendar->minimumDate(), QDate(year - 5, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(year + 5, 1, 1));
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    shot(f, QStringLiteral("date_picker"));
    calendar->setSelectedDate(QDate(2026, 3, 5));
    QTest::mouseClick(findIn<QPushButton>(top(), QStringLiteral("btn confirmar")), Qt::LeftButton);
    // The picked date reaches the field after the dialog has been confirmed, so the test waits for
    // the text instead of reading it at once.
    ASSERT_TRUE(waitUntil([&] { return !f->edit()->text().isEmpty(); }));
    EXPECT_EQ(f->edit()->text(), QStringLiteral("05/03/2026"));
    EXPECT_TRUE(f->validate());
    f->save();
    EXPECT_EQ(saved, QDate(2026, 3, 5));

    // Opening again starts from the chosen date; cancelling keeps it.
    settle();
    QTest::mouseClick(f->edit(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return top() != nullptr; }));
    calendar = top()->findChild<QCalendarWidget*>(QStringLiteral("datePicker"));
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 5));
    // Moves the selection inside the picker and then dismisses it. Only confirming writes to the
    // field, so 5 March has to survive.
    calendar->setSelectedDate(QDate(2026, 3, 8));
    top()->dismiss();
    settle();
    EXPECT_EQ(f->edit()->text(), QStringLiteral("05/03/2026"));

    // The screen's own check: 8 March 2026 is a Sunday.
    f->updateDate(QDate(2026, 3, 8));
    // updateDate() takes the date without judging it; the Sunday is rejected only when validate()
    // runs the caller's check.
    EXPECT_FALSE(f->validate());
    EXPECT_EQ(f->errorText(), QStringLiteral("Domingo não"));
    // nullopt empties the field again, which is how a caller clears a date.
    f->updateDate(std::nullopt);
    EXPECT_TRUE(f->edit()->text().isEmpty());
}

// ---- phone ----

TEST_F(FormFieldsTest, PhoneFieldValidation)
{
    // Ten and eleven digits are accepted; one and nine are not. Empty text is an error only when
    // the field is required.
    const struct {
        const char* typed;
        bool required;
        std::optional<QString> error;
    } cases[] = {
        {"", false, std::nullopt},
        {"", true, QStringLiteral("Campo obrigatório")},
        {"1", false, QStringLiteral("Telefone inválido")},
        {"119999999", false, QStringLiteral("Telefone inválido")},
        {"1132654321", false, std::nullopt},
        {"11987654321", true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto* f = place(new TelefoneFormFieldWidget({.required = c.required}));
        focus(f->edit());
        typeText(f->edit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(f->validate(), !c.error) << c.typed;
        EXPECT_EQ(f->errorText(), c.error) << c.typed;
        delete f;
    }
}

TEST_F(FormFieldsTest, PhoneFieldButtonsOpenCallAndWhatsappOrShowWhyNot)
{
    FakeUrls urls;
    auto* given = new QLineEdit(QStringLiteral("11987654321"));
    // The two flags make the field create its buttons; the checks for null below depend on them.
    // The opener is a local object that the field merely points to, so it must outlive the clicks.
    auto* f = place(new TelefoneFormFieldWidget({.edit = given, .telefonar = true, .whatsapp = true, .urls = &urls}));
    EXPECT_EQ(given->text(), QStringLiteral("11987654321")) << "the caller's text is not touched until edited";
    given->setText(QStringLiteral("(11) 987654321"));
    ASSERT_NE(f->telefonarButton(), nullptr);
    ASSERT_NE(f->whatsappButton(), nullptr);
    EXPECT_EQ(f->telefonarButton()->objectName(), QStringLiteral("Btn telefone"));
    EXPECT_EQ(f->whatsappButton()->toolTip(), QStringLiteral("Enviar mensagem no Whatsapp"));
    EXPECT_FALSE(f->whatsappButton()->icon().isNull());

    QTest::mouseClick(f->whatsappButton(), Qt::LeftButton);
    ASSERT_EQ(urls.opened.size(), 1u);
    // Copied, because the next click appends to the vector and may move its elements.
    const QUrl chat = urls.opened.back();
    EXPECT_EQ(chat.scheme(), QStringLiteral("https"));
    EXPECT_EQ(chat.path(), QStringLiteral("/send"));
    // The chat address takes only the digits of the shown text and puts 55 in front: "(11)
    // 987654321" becomes 5511987654321.
    EXPECT_EQ(QUrlQuery(chat).queryItemValue(QStringLiteral("phone")), QStringLiteral("5511987654321"));
    EXPECT_EQ(QUrlQuery(chat).queryItems().size(), 1);

    QTest::mouseClick(f->telefonarButton(), Qt::LeftButton);
    ASSERT_EQ(urls.opened.size(), 2u);
    EXPECT_EQ(urls.opened.back().scheme(), QStringLiteral("tel"));
    // Unlike the chat address, the call address keeps the text exactly as shown, with brackets and
    // space.
    EXPECT_EQ(urls.opened.back().path(), QStringLiteral("(11) 987654321"));
    // Both openings succeeded, so no dialog may have appeared.
    EXPECT_EQ(top(), nullptr);

    // Nothing can open them: the error dialog says which one.
    urls.answer = false;
    const struct {
        QToolButton* button;
        QString message;
    } failures[] = {
        {f->telefonarButton(), QStringLiteral("Não foi possível abrir a aplicação de telefone.")},
        {f->whatsappButton(), QStringLiteral("Não foi possível abrir o Whatsapp")},
    };
    for (const auto& c : failures) {
        QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return top() != nullptr; }));
        auto* text = top()->findChild<QLabel*>(QStringLiteral("dialogContent"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.message);
        top()->dismiss();
        // The old dialog must be gone before the next round; otherwise the wait for a dialog would
        // be satisfied by the previous one and the wrong message compared.
        settle();
    }
    EXPECT_EQ(given->text(), QStringLiteral("(11) 987654321"));
}

// ---- password ----

TEST_F(FormFieldsTest, PasswordFieldHidesItsTextByTheToggleRules)
{
    // The text is readable in one combination only: a toggle is present and the field is not
    // obscured. Without a toggle the obscured option is ignored, since the user would have no way
    // to hide the text again.
    const struct {
        bool showToggle;
        bool obscured;
        QLineEdit::EchoMode echo;
    } cases[] = {
        {false, false, QLineEdit::Password},
        {false, true, QLineEdit::Password},
        {true, true, QLineEdit::Password},
        {true, false, QLineEdit::Normal},
    };
    for (const auto& c : cases) {
        auto* f = place(new SenhaFormFieldWidget({.obscured = c.obscured, .showToggle = c.showToggle}));
        EXPECT_EQ(f->edit()->echoMode(), c.echo) << c.showToggle << c.obscured;
        EXPECT_EQ(f->toggleButton() != nullptr, c.showToggle);
        EXPECT_EQ(f->labelText(), QStringLiteral("Senha"));
        delete f;
    }
}

TEST_F(FormFieldsTest, PasswordToggleRunsTheCallersCallbackAndNeverKeepsTheFocus)
{
    // Declared before the widget exists because the callback has to refer to it. The lambda
    // captures the variable itself, so it sees the pointer assigned afterwards.
    SenhaFormFieldWidget* f = nullptr;
    int toggles = 0;
    f = place(new SenhaFormFieldWidget({.onToggle = [&] { ++toggles; f->setObscured(!f->obscured()); },
                                        .required = true,
                                        .label = QStringLiteral("Senha do operador"),
                                        .showToggle = true}));
    EXPECT_EQ(f->labelText(), QStringLiteral("* Senha do operador"));
    QToolButton* toggle = f->toggleButton();
    EXPECT_EQ(toggle->objectName(), QStringLiteral("Btn senha"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Mostrar"));
    focus(f->edit());
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The callback is what flips the state; the field must not flip it as well. Two flips per
    // click would leave the password hidden, and the echo mode check below would fail.
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(f->edit()->echoMode(), QLineEdit::Normal);
    // The tooltip names what the next click will do, so it changes together with the echo mode.
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Esconder"));
    EXPECT_TRUE(f->edit()->hasFocus());
    // Tab has to pass over the toggle, so keyboard users go from the password straight to the next
    // field.
    QTest::keyClick(f->edit(), Qt::Key_Tab);
    EXPECT_FALSE(toggle->hasFocus());

    EXPECT_FALSE(f->validate());
    EXPECT_EQ(f->errorText(), QStringLiteral("Campo obrigatório"));
}

TEST_F(FormFieldsTest, PasswordPlaceholderShowsAsterisksButSavesTheCallersText)
{
    auto* given = new QLineEdit(QStringLiteral("segredo1"));
    QString saved;
    auto* f = place(new SenhaFormFieldWidget(
        {.edit = given, .onSaved = [&](const QString& t) { saved = t; }, .required = true, .placeholder = true}));
    QLineEdit* shown = f->shownEdit();
    // In placeholder mode the visible line edit is a separate widget, so the asterisks never
    // replace the caller's real text.
    ASSERT_NE(shown, given);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text(), QStringLiteral("********"));
    // The caller's rect() starts at 0,0, so equal geometry means the cover is positioned in the
    // caller's own coordinates and hides it completely.
    EXPECT_EQ(shown->geometry(), given->rect());
    // Validation and saving read the caller's line edit, not the asterisks on screen. Otherwise
    // the form would store "********" as the password.
    EXPECT_TRUE(f->validate());
    f->save();
    EXPECT_EQ(saved, QStringLiteral("segredo1"));
    EXPECT_EQ(given->text(), QStringLiteral("segredo1"));

    // Leaving placeholder mode hides the cover and makes the caller's line edit the shown one
    // again.
    f->setPlaceholder(false);
    EXPECT_EQ(f->shownEdit(), given);
    EXPECT_FALSE(shown->isVisible());
}

// ---- state drop-down ----

TEST_F(FormFieldsTest, UfFieldFindsTheStateBySiglaNameOrCode)
{
    // The value may be text, a number or a UF object, or be left out. Text matches regardless of
    // case and accents, so "sp" and "sao paulo" both find São Paulo. Without a match the first
    // entry, AC, stays selected rather than nothing.
    const struct {
        const char* name;
        UfFormFieldWidget::Options options;
        QString shown;
    } cases[] = {
        {"none", {}, QStringLiteral("AC - Acre")},
        {"sigla", {.value = QStringLiteral("sp")}, QStringLiteral("SP - São Paulo")},
        {"name without accents", {.value = QStringLiteral("sao paulo")}, QStringLiteral("SP - São Paulo")},
        {"IBGE code", {.value = 35}, QStringLiteral("SP - São Paulo")},
        {"a UF", {.value = *utilvano::UF::getBySigla(QStringLiteral("PE"))}, QStringLiteral("PE - Pernambuco")},
        {"unknown", {.value = QStringLiteral("Narnia")}, QStringLiteral("AC - Acre")},
        {"unknown code", {.value = 99}, QStringLiteral("AC - Acre")},
    };
    for (const auto& c : cases) {
        std::optional<utilvano::UF> saved;
        // The table is const and shared, so the options are copied before this round's own save
        // callback is attached.
        UfFormFieldWidget::Options o = c.options;
        o.onSaved = [&](const utilvano::UF& uf) { saved = uf; };
        auto* f = place(new UfFormFieldWidget(o));
        EXPECT_EQ(f->combo()->currentText(), c.shown) << c.name;
        f->save();
        ASSERT_TRUE(saved) << c.name;
        // The first two characters of the shown text are the sigla, for example "SP" from "SP -
        // São Paulo".
        EXPECT_EQ(saved->sigla(), c.shown.left(2)) << c.name;
        delete f;
    }
}

TEST_F(FormFieldsTest, UfFieldSavesTheChosenState)
{
    std::optional<utilvano::UF> saved;
    auto* f = place(new UfFormFieldWidget({.onSaved = [&](const utilvano::UF& uf) { saved = uf; }}));
    QComboBox* combo = f->combo();
    EXPECT_EQ(combo->objectName(), QStringLiteral("Drop uf"));
    ASSERT_EQ(combo->count(), 27);
    EXPECT_EQ(combo->itemText(26), QStringLiteral("TO - Tocantins"));
    focus(combo);
    // A new field starts on index 0, AC; two steps down reach index 2, AM.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), QStringLiteral("AM - Amazonas"));
    // The popup is opened only for the pictures and closed again before saving; it does not change
    // the selection.
    combo->showPopup();
    settle();
    shot(f, QStringLiteral("uf_closed"));
    shot(combo->view(), QStringLiteral("uf_popup"));  // the list is a window of its own
    combo->hidePopup();
    f->save();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->sigla(), QStringLiteral("AM"));
}

// ---- check box ----

TEST_F(FormFieldsTest, CheckboxClickSetsTheValueFirstRowTapTellsTheListenerFirst)
{
    // Declared first so the listener can ask the field for its value at the moment it is called.
    CheckboxFormField* f = nullptr;
    std::vector<std::pair<bool, std::optional<bool>>> calls;  // what the listener got, the value then
    std::optional<bool> saved;
    f = place(new CheckboxFormField(QStringLiteral("Imprimir automaticamente"), true,
                                    {.onSaved = [&](std::optional<bool> v) { saved = v; },
                                     .onValueChanged = [&](bool v) { calls.emplace_back(v, f->value()); }}));
    EXPECT_EQ(f->row()->objectName(), QStringLiteral("Checkbox"));
    auto* title = f->row()->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);

    QTest::mouseClick(title, Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1u);
    // A tap on the row announces false while the field still holds true; the value changes only
    // after the listener returns. A listener that reads the field instead of its argument would
    // get the old state.
    EXPECT_EQ(calls[0], std::make_pair(false, std::optional<bool>(true)));
    EXPECT_EQ(f->value(), false);
    EXPECT_FALSE(f->checkBox()->isChecked());

    QTest::mouseClick(f->checkBox(), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 2u);
    // A click on the box itself works the other way round: the value is already true when the
    // listener hears of it, so both halves of the pair agree.
    EXPECT_EQ(calls[1], std::make_pair(true, std::optional<bool>(true)));
    EXPECT_TRUE(f->checkBox()->isChecked());
    f->save();
    EXPECT_EQ(saved, true);

    // No value yet counts as checked, so the first tap unchecks.
    calls.clear();
    // This listener records nullopt for the second half because f still points to the earlier
    // check box, whose value says nothing about this one.
    auto* empty = place(new CheckboxFormField(QStringLiteral("Sem valor"), std::nullopt,
                                              {.onValueChanged = [&](bool v) { calls.emplace_back(v, std::nullopt); }}));
    QTest::mouseClick(empty->row()->findChild<QLabel*>(), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].first);
    EXPECT_EQ(empty->value(), false);
}

TEST_F(FormFieldsTest, DisabledCheckboxIgnoresClicksButIsStillSaved)
{
    int calls = 0;
    std::optional<bool> saved;
    auto* f = place(new CheckboxFormField(QStringLiteral("Ativo"), true,
                                          {.enabled = false,
                                           .onSaved = [&](std::optional<bool> v) { saved = v; },
                                           .onValueChanged = [&](bool) { ++calls; }}));
    QTest::mouseClick(f->checkBox(), Qt::LeftButton);
    // The box and the row are separate ways to change the value, so each has to be blocked on its
    // own.
    QTest::mouseClick(f->row()->findChild<QLabel*>(), Qt::LeftButton);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(f->value(), true);
    EXPECT_TRUE(f->checkBox()->isChecked());
    FormGroup form;
    // The group validates and saves through the same field the host shows. A disabled field still
    // takes part, so its value is not lost when the form is stored.
    form.add(f);
    EXPECT_TRUE(form.validate());
    form.save();
    EXPECT_EQ(saved, true);
}

// ---- all together ----

TEST_F(FormFieldsTest, FormWithEveryFieldLooksRight)
{
    auto* page = new QWidget(&host);
    page->setGeometry(0, 0, 460, 680);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 16, 24, 16);
    col->setSpacing(10);
    FakeUrls urls;
    auto* numeric = new NumericUpDownFormFieldWidget({.label = QStringLiteral("Série"), .required = true, .initialValue = 12, .maximo = 999});
    auto* date = new DateTimeFormFieldWidget({.label = QStringLiteral("Data inicial")});
    date->updateDate(QDate(2026, 3, 5));
    // Unformatted digits passed as the initial text come out as "01310-100", so the mask applies
    // to the starting value too.
    auto* cep = new CepFormFieldWidget({.text = QStringLiteral("01310100"), .required = true});
    auto* fone = new TelefoneFormFieldWidget({.edit = new QLineEdit(QStringLiteral("(11) 987654321")), .telefonar = true, .whatsapp = true, .urls = &urls});
    auto* senha = new SenhaFormFieldWidget({.edit = new QLineEdit(QStringLiteral("segredo")), .obscured = true, .showToggle = true});
    auto* uf = new UfFormFieldWidget({.value = QStringLiteral("SP")});
    auto* check = new CheckboxFormField(QStringLiteral("Imprimir automaticamente"), true);
    // The fields have different types, so the list is spelled out with their common base. Its
    // order is their order on the page.
    for (QWidget* w : std::initializer_list<QWidget*>{numeric, date, cep, fone, senha, uf, check}) col->addWidget(w);
    col->addStretch();
    page->show();
    // The focus is set explicitly so that the first picture is repeatable and the numeric field's
    // buttons are up.
    focus(numeric->edit());
    settle();
    EXPECT_TRUE(numeric->increaseButton()->isVisible());
    EXPECT_TRUE(senha->toggleButton()->isVisible());
    EXPECT_TRUE(fone->whatsappButton()->isVisible());
    EXPECT_EQ(cep->edit()->text(), QStringLiteral("01310-100"));
    // The buttons sit inside their line edits, right of the text.
    EXPECT_GT(fone->whatsappButton()->x(), fone->telefonarButton()->x());
    // The button's geometry is compared with the line edit's own width, so it is read in the line
    // edit's coordinates.
    EXPECT_LE(fone->whatsappButton()->geometry().right(), fone->edit()->width());
    shot(page, QStringLiteral("form_fields"));

    // The messages under the fields, and the password shown as a placeholder.
    FormGroup form;
    for (FormField* f : std::initializer_list<FormField*>{numeric, date, cep, fone, senha, uf, check}) form.add(f);
    // Three fields are broken on purpose: an empty required number, a CEP with four digits and a
    // phone number with six. The others stay valid, so only these three should carry messages.
    numeric->edit()->clear();
    cep->edit()->setText(QStringLiteral("0131"));
    fone->edit()->setText(QStringLiteral("(11) 9999"));
    senha->setPlaceholder(true);
    focus(elsewhere());
    // The group must not stop at the first failure: the checks below find a message on each of the
    // three broken fields after this single call.
    EXPECT_FALSE(form.validate());
    settle();
    EXPECT_EQ(numeric->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(cep->errorText(), QStringLiteral("CEP inválido"));
    EXPECT_EQ(fone->errorText(), QStringLiteral("Telefone inválido"));
    // The placeholder covers a real password, so the field stays valid although only asterisks are
    // visible.
    EXPECT_EQ(senha->errorText(), std::nullopt);
    // The number was cleared and the focus has left, so neither reason for showing the buttons
    // remains.
    EXPECT_FALSE(numeric->increaseButton()->isVisible());
    shot(page, QStringLiteral("form_fields_errors"));
}

// ---- numeric formatter on its own ----

TEST(NumericUpDownFormatterTest, AcceptsRegroupsOrRefusesEachEdit)
{
    using utilvano::TextEditValue;
    // Infinity serves as the upper bound for a field without a maximum.
    const double inf = std::numeric_limits<double>::infinity();
    // Each row gives the bounds, the text before the edit, the text the edit would produce and the
    // result. Bounds apply to every intermediate text: with 10 to 99, "5" is refused although more
    // digits could follow. A lone "-" passes only when the minimum is negative, as the start of a
    // number.
    const struct {
        const char* name;
        double minimo, maximo;
        QString old, proposed;
        TextEditValue expected;
    } cases[] = {
        {"regrouped, caret at the end", 0, inf, "1.234", "12345", TextEditValue::caretAtEnd("12.345")},
        {"leading zero dropped", 0, inf, "0", "05", TextEditValue::caretAtEnd("5")},
        {"empty accepted", 0, 999, "5", "", TextEditValue::collapsed("", 0)},
        {"above the maximum", 0, 999, "100", "1000", TextEditValue::caretAtEnd("100")},
        {"below the minimum", 10, 99, "", "5", TextEditValue::caretAtEnd("")},
        {"lone sign with a negative minimum", -10, 10, "", "-", TextEditValue::collapsed("-", 1)},
        {"lone sign otherwise", 0, 10, "", "-", TextEditValue::caretAtEnd("")},
        {"negative within bounds", -10, 10, "-", "-5", TextEditValue::caretAtEnd("-5")},
        {"a point from a caller's filter", 0, inf, "1", "1.5", TextEditValue::caretAtEnd("1")},
        {"no number", 0, inf, "1", "1x", TextEditValue::caretAtEnd("1")},
    };
    for (const auto& c : cases) {
        NumericUpDownFormatter formatter(c.minimo, c.maximo);
        // A refused edit gives back the old value as it was.
        EXPECT_EQ(formatter.formatEditUpdate(TextEditValue::caretAtEnd(c.old), TextEditValue::caretAtEnd(c.proposed)),
                  c.expected)
            << c.name;
    }
}

TEST_F(FormFieldsTest, NumericFieldWithANegativeMinimumTypesTheSignAndStepsAcrossZero)
{
    std::vector<double> changes;
    // The caller supplies the formatter here, with the same bounds as the field, so typing and
    // stepping respect the same range.
    auto* f = place(new NumericUpDownFormFieldWidget(
        {.label = QStringLiteral("Ajuste"),
         .minimo = -10,
         .maximo = 10,
         .onChanged = [&](double v) { changes.push_back(v); },
         .inputFormatters = utilvano::LineEditFormatter::Formatters{std::make_shared<NumericUpDownFormatter>(-10, 10)}}));
    focus(f->edit());
    QTest::keyClick(f->edit(), '-');
    EXPECT_EQ(f->edit()->text(), QStringLiteral("-"));
    EXPECT_EQ(f->value(), 0) << "a lone sign is no number and leaves the value";
    EXPECT_TRUE(changes.empty());
    QTest::keyClick(f->edit(), '2');
    EXPECT_EQ(f->value(), -2);
    QTest::keyClick(f->edit(), '0');
    EXPECT_EQ(f->edit()->text(), QStringLiteral("-2")) << "-20 is below the minimum";
    // Three steps from -2 go through -1 and 0 to 1, so zero is an ordinary value on the way and
    // not a stop.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sendKey(f->edit(), QEvent::KeyPress, Qt::Key_Up));
    EXPECT_EQ(f->edit()->text(), QStringLiteral("1"));
    // The list shows which input counted: typing 2 after the sign gave -2 and the steps gave the
    // rest. The lone sign and the refused 0 added nothing.
    EXPECT_EQ(changes, (std::vector<double>{-2, -1, 0, 1}));
    // The text has shrunk from "-2" to "1", so the caret must not be left beyond its single
    // character.
    EXPECT_LE(f->edit()->cursorPosition(), 1);
}

// The wheel over a drop-down or a number box without the keys scrolls the form around it and
// leaves the value alone; once the field has the keys the wheel changes it as before.
TEST_F(FormFieldsTest, TheWheelOverAnUnfocusedComboOrSpinBoxScrollsTheForm)
{
    auto* area = new QScrollArea(&host);
    area->setGeometry(0, 0, 400, 300);
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    // The space above is taller than the 300-pixel area and the space below larger still, so the
    // fields can be scrolled in either direction.
    col->addSpacing(400);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Modo de compatibilidade"), QStringLiteral("Modo 2"), QStringLiteral("Modo 3")});
    auto* numero = new QSpinBox;
    numero->setRange(0, 10);
    numero->setValue(5);
    col->addWidget(combo);
    col->addWidget(numero);
    col->addSpacing(800);
    area->setWidget(conteudo);
    area->show();
    elsewhere();
    // Neither tested field may have the focus at the start, so it is parked on another widget.
    focus(elsewhere());
    area->ensureWidgetVisible(combo);
    settle();
    // Returns whether the field kept the event (an ignored one goes on to the parents, up to the
    // scroll area, when it comes from the device).
    const auto rodar = [](QWidget* w, int passos) {
        // The middle of the widget, given to the event both in local and in global coordinates.
        const QPointF p(w->width() / 2.0, w->height() / 2.0);
        // Qt counts 120 units per wheel notch, and a negative amount turns the wheel down. One
        // step is therefore -120, which moves a focused drop-down to its next entry.
        QWheelEvent roda(p, w->mapToGlobal(p), QPoint(), QPoint(0, -120 * passos), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &roda);
        settle();
        return roda.isAccepted();
    };
    for (QWidget* w : std::initializer_list<QWidget*>{combo, numero}) {
        // Names the widget class in a failure, since the loop runs the same checks on both.
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_FALSE(rodar(w, 1)) << "left for the form to scroll";
        EXPECT_FALSE(w->hasFocus());
        // With Qt::WheelFocus a turn of the wheel would itself give the field the focus, and the
        // following notch would change its value. Qt::StrongFocus keeps Tab and click but leaves
        // the wheel out.
        EXPECT_EQ(w->focusPolicy(), Qt::StrongFocus) << "the wheel gives no focus";
    }
    EXPECT_EQ(combo->currentIndex(), 0);
    // Both values are as they were set up, so the ignored events had no side effect.
    EXPECT_EQ(numero->value(), 5);
    focus(combo);
    // The same single notch as before, now with the focus on the drop-down: index 0 becomes 1.
    rodar(combo, 1);
    EXPECT_EQ(combo->currentIndex(), 1) << "with the keys the wheel turns the value";
}
