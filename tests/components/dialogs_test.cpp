/*
 * Opens the modal dialogs over a host widget, answers them by button, key or a tap outside, and
 * checks the value each one returns. Showing a dialog is a coroutine: startTask() runs it until
 * the dialog is up, and its result becomes readable once the dialog closes and "done" turns true.
 * Each test therefore ends its dialogs and waits for their tasks, so that none stays on top for
 * the next step. The error tests also follow the beep counter and the message log, which the
 * fixture helpers make readable.
 */
#include <cstdio>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryFile>

#include "component_test.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"

namespace {
class DialogsTest : public ComponentTest {
protected:
    QList<QPushButton*> buttonsOf(ModalRoute* r) { return r->findChildren<QPushButton*>(); }
    // Keeps the order of the action widgets, so a comparison checks the placing of the buttons as
    // well as their labels. Actions that are not push buttons are skipped.
    QStringList labelsOf(DefaultDialog* d)
    {
        QStringList out;
        for (QWidget* w : d->actionWidgets())
            if (auto* b = qobject_cast<QPushButton*>(w)) out << b->text();
        return out;
    }
    // Delivers the press straight to the target whatever has the focus, so a test can send a key
    // to the dialog while one of its buttons is focused.
    void key(QWidget* target, Qt::Key k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    // Joins the content of all message logs into one text, so that equal results before and after
    // an action mean nothing was logged.
    QString messageLog()
    {
        QDir logs(Logger::logsPath());
        QString all;
        for (const QString& f : logs.entryList({QStringLiteral("*-message.txt")})) {
            QFile file(logs.filePath(f));
            if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
        }
        return all;
    }
};
}  // namespace

TEST_F(DialogsTest, TheCancelButtonIsAddedOnceWithItsLabelUpperCased)
{
    // An empty label falls back to the default text, and a given one is upper-cased: "voltar"
    // becomes "VOLTAR".
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {{"", "CANCELAR"}, {"voltar", "VOLTAR"}};
    for (const auto& c : cases) {
        DefaultDialogOptions o;
        o.textCancelButton = QString::fromUtf8(c.given);
        auto* d = new DefaultDialog(&host, new QLabel(QStringLiteral("Texto")), o);
        auto out = startTask(d->showAndWait());
        // Repeated redraws must not add the cancel button again; the check below expects exactly
        // one label.
        for (int i = 0; i < 5; ++i) d->redraw();
        EXPECT_EQ(labelsOf(d), QStringList{QString::fromUtf8(c.shown)});
        qobject_cast<QPushButton*>(d->actionWidgets().front())->click();
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        // Cancelling answers with a null value, which differs from an explicit false.
        EXPECT_TRUE(out->value->isNull());
    }
}

TEST_F(DialogsTest, EnterConfirmsOnceWhileNoButtonHasTheFocus)
{
    auto confirm = startTask(ConfirmDialog::confirm(&host, QStringLiteral("Excluir"), QStringLiteral("Confirma?")));
    auto* d = qobject_cast<DefaultDialog*>(top());
    ASSERT_NE(d, nullptr);
    d->setFocus();
    // Counts the closing signals: the second Return arrives before the task is awaited and must
    // not close the dialog again.
    int closings = 0;
    QObject::connect(d, &ModalRoute::closedWith, [&] { ++closings; });
    key(d, Qt::Key_Return);
    key(d, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return confirm->done; }));
    EXPECT_TRUE(*confirm->value);
    EXPECT_EQ(closings, 1);

    // With the confirm button focused, the button itself answers.
    auto again = startTask(ConfirmDialog::confirm(&host, QStringLiteral("Excluir"), QStringLiteral("Confirma?")));
    auto* button = findIn<QPushButton>(top(), QStringLiteral("btn confirmar"));
    ASSERT_NE(button, nullptr);
    button->setFocus();
    // A full click of the key goes to the button itself, so the answer comes from the button and
    // not from the dialog's own handling of Enter.
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return again->done; }));
    EXPECT_TRUE(*again->value);
}

TEST_F(DialogsTest, OnKeyHearsKeysOnlyWhileNoButtonHasTheFocus)
{
    int heard = 0;
    DefaultDialogOptions o;
    o.onKey = [&](QKeyEvent*) { ++heard; };
    o.actions = {DialogAction::text(QStringLiteral("ok"), [](DefaultDialog& d) { d.closeWith(true); })};
    auto* d = new DefaultDialog(&host, new QLabel(QStringLiteral("x")), o);
    auto out = startTask(d->showAndWait());
    d->setFocus();
    // The same key is sent to the dialog twice, first with the focus on the dialog and then on a
    // button. A count of one shows that the second press was ignored.
    key(d, Qt::Key_A);
    d->actionWidgets().back()->setFocus();
    key(d, Qt::Key_A);
    EXPECT_EQ(heard, 1);
    // No button was pressed, so the dialog is closed here to let its task finish.
    d->dismiss();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
}

// Runs each way of answering through one table. A confirming button gives true; cancelling or
// tapping outside gives false, and the information dialog follows the same rule.
TEST_F(DialogsTest, MessageDialogsAnswerTheirButtonsAndATapOutside)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<bool>(QWidget*)> open;
        const char* button;  // null: tap outside
        bool expected;
    };
    const Case cases[] = {
        {"confirm pressed", [](QWidget* h) { return ConfirmDialog::confirm(h, "Sair", "Tem certeza?", "sim"); }, "btn confirmar", true},
        {"confirm cancelled", [](QWidget* h) { return ConfirmDialog::confirm(h, "Sair", "Tem certeza?"); }, "CANCELAR", false},
        {"confirm dismissed", [](QWidget* h) { return ConfirmDialog::confirm(h, "Sair", "Tem certeza?"); }, nullptr, false},
        {"ok pressed", [](QWidget* h) { return ConfirmDialog::ok(h, "Pronto."); }, "btn confirmar", true},
        {"info dismissed", [](QWidget* h) { return InfoDialog::ok(h, "Leia.", "Aviso"); }, nullptr, false},
    };
    for (const Case& c : cases) {
        // Adds the name of the case to a failure message, since all the cases share the same
        // assertions.
        SCOPED_TRACE(c.name);
        auto out = startTask(c.open(&host));
        ModalRoute* r = top();
        ASSERT_NE(r, nullptr);
        if (!c.button) {
            r->tapOutside();
        } else {
            // The text in the table is tried as an object name first and as a visible label next,
            // which is how "CANCELAR" is found.
            QPushButton* b = findIn<QPushButton>(r, QString::fromUtf8(c.button));
            if (!b)
                for (QPushButton* x : buttonsOf(r))
                    if (x->text() == QString::fromUtf8(c.button)) b = x;
            ASSERT_NE(b, nullptr);
            b->click();
        }
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        EXPECT_EQ(*out->value, c.expected);
    }
    auto* confirmLabel = static_cast<QPushButton*>(nullptr);
    // The custom confirm label is upper-cased like the cancel label, so "sim" is shown as "SIM".
    auto upper = startTask(ConfirmDialog::confirm(&host, "Sair", "Tem certeza?", "sim"));
    confirmLabel = findIn<QPushButton>(top(), QStringLiteral("btn confirmar"));
    EXPECT_EQ(confirmLabel->text(), QStringLiteral("SIM"));
    top()->dismiss();
    waitUntil([&] { return upper->done; });
}

TEST_F(DialogsTest, ErrorDialogStripsOnePrefixBeepsAndLogsOnlyWithATrace)
{
    // Standard output stays quiet: the trace is for the log file only.
    QTemporaryFile saida;
    ASSERT_TRUE(saida.open());
    // Flushed before the switch, so that text already buffered goes to the real output and not
    // into the file that must stay empty.
    std::fflush(stdout);
    // Keeps a second descriptor for the real output, as the next call points the standard one at
    // the temporary file.
    const int stdoutOriginal = ::dup(STDOUT_FILENO);
    ::dup2(saida.handle(), STDOUT_FILENO);
    auto out = startTask(ErrorDialog::show(&host, QStringLiteral("Exception: Exception: Falha ao gravar."),
                                           QStringLiteral("#0 main")));
    // Flushed again before the output is restored; otherwise text still in the buffer would miss
    // the file and the check would pass wrongly.
    std::fflush(stdout);
    ::dup2(stdoutOriginal, STDOUT_FILENO);
    ::close(stdoutOriginal);
    // The duplicated descriptor shares its position with the file, so any output would have moved
    // it to the end. Rewinding makes such text readable.
    saida.seek(0);
    EXPECT_EQ(saida.readAll(), QByteArray());
    auto* d = qobject_cast<ErrorDialog*>(top());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->objectName(), QStringLiteral("dialog error"));
    auto* text = qobject_cast<QLabel*>(d->content());
    // The message arrives with two "Exception: " prefixes and one remains, so the removal is not
    // repeated.
    EXPECT_EQ(text->text(), QStringLiteral("Exception: Falha ao gravar."));
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(messageLog().contains(QStringLiteral("Falha ao gravar.")));
    EXPECT_TRUE(messageLog().contains(QStringLiteral("#0 main")));
    shot(&host, QStringLiteral("dialog_error"));

    // Enter never closes it: it beeps again.
    d->setFocus();
    key(d, Qt::Key_Return);
    settle();
    // The counter runs through the whole test: one beep for opening, a second for Enter and a
    // third for the next dialog.
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(out->done);
    findIn<QPushButton>(d, QStringLiteral("BtnOkErrorDialog"))->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));

    // This second dialog has no trace, so the log must stay identical to this copy. It also shows
    // that a tap outside closes an error dialog, unlike Enter.
    const QString before = messageLog();
    auto plain = startTask(ErrorDialog::show(&host, QStringLiteral("Sem rastro.")));
    EXPECT_EQ(beeps, 3);
    top()->tapOutside();
    ASSERT_TRUE(waitUntil([&] { return plain->done; }));
    EXPECT_EQ(messageLog(), before);
}

// The extra action stands before OK and runs its own callback. That callback does not close the
// dialog, so the task must still be pending after the click.
TEST_F(DialogsTest, ErrorDialogDrawsTheDetailsButtonBeforeOk)
{
    bool opened = false;
    auto out = startTask(ErrorDialog::show(&host, QStringLiteral("Certificado vencido."), QString(),
                                           DialogAction::text(QStringLiteral("configurar"), [&](DefaultDialog&) { opened = true; })));
    auto* d = qobject_cast<DefaultDialog*>(top());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(labelsOf(d), (QStringList{QStringLiteral("CONFIGURAR"), QStringLiteral("OK")}));
    qobject_cast<QPushButton*>(d->actionWidgets().front())->click();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(out->done);
    d->dismiss();
    waitUntil([&] { return out->done; });
}

// Saves through a callback that throws for one chosen text, so the same dialog goes through a
// failure and then a success.
TEST_F(DialogsTest, ObservationDialogSavesTheNoteAndStaysOpenWhenSavingFails)
{
    QString saved;
    auto out = startTask(ObservationDialog::show(&host, QStringLiteral("Observação do pedido"),
                                                 [&](const QString& t) {
                                                     if (t == QStringLiteral("falha")) throw AppException(QStringLiteral("Não foi possível salvar."));
                                                     saved = t;
                                                 },
                                                 QStringLiteral("Pedido 12")));
    // The pointer is kept because top() gives the error dialog once the save has failed, while the
    // note below it is still needed.
    ModalRoute* dialog = top();
    auto* note = findIn<QPlainTextEdit>(dialog, QStringLiteral("observacao"));
    ASSERT_NE(note, nullptr);
    note->setPlainText(QStringLiteral("falha"));
    findIn<QPushButton>(dialog, QStringLiteral("btn confirmar"))->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ErrorDialog*>(top()) != nullptr; }));
    // A failed save leaves the observation dialog without an answer, so the user can change the
    // note and try again.
    EXPECT_FALSE(out->done);
    shot(&host, QStringLiteral("dialog_observation_error"));
    top()->dismiss();
    settle();
    note->setPlainText(QStringLiteral("Sem cebola"));
    shot(&host, QStringLiteral("dialog_observation"));
    findIn<QPushButton>(dialog, QStringLiteral("btn confirmar"))->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(saved, QStringLiteral("Sem cebola"));
    // The result has two outcomes here: true after a successful save and no value at all after
    // cancelling.
    EXPECT_EQ(*out->value, std::optional<bool>(true));

    auto cancelled = startTask(ObservationDialog::show(&host, QString(), {}, QStringLiteral("Nota")));
    for (QPushButton* b : buttonsOf(top()))
        if (b->text() == QStringLiteral("CANCELAR")) b->click();
    ASSERT_TRUE(waitUntil([&] { return cancelled->done; }));
    EXPECT_EQ(*cancelled->value, std::nullopt);
}

// Produces images and compares no pixels. Each dialog is closed before the next opens, so a
// picture holds a single one.
TEST_F(DialogsTest, DialogScreenshots)
{
    auto confirm = startTask(ConfirmDialog::confirm(&host, QStringLiteral("Cancelar venda"),
                                                    QStringLiteral("Deseja realmente cancelar a negociação 1542?"),
                                                    QStringLiteral("Sim, cancelar")));
    // Lets pending events finish before the picture is taken.
    settle();
    shot(&host, QStringLiteral("dialog_confirm"));
    top()->dismiss();
    waitUntil([&] { return confirm->done; });
    auto success = startTask(SuccessDialog::ok(&host, QStringLiteral("Venda finalizada com sucesso.")));
    settle();
    shot(&host, QStringLiteral("dialog_success"));
    findIn<QPushButton>(top(), QStringLiteral("btn ok success"))->click();
    ASSERT_TRUE(waitUntil([&] { return success->done; }));
}
