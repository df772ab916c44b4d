/*
 * Builds the ready-made message dialogs on top of DefaultDialog. Each coroutine assembles content
 * and options, creates the dialog with new, awaits showAndWait and turns the QVariant it closed
 * with into its own result. Confirming buttons close with true, while a dismissal yields a null
 * QVariant, which callers read as false or as no answer. Errors take a longer path: a caught
 * exception becomes text and a trace, and the ErrorDialog constructor cleans the text for display
 * and logs the original message with the trace.
 */
#include "shared/components/dialogs/message_dialogs.h"

#include <cstdio>

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/mensagem_erro.h"
#include "shared/services/logger.h"
#include "shared/stores/observable.h"

namespace {

// Makes the button that confirms. The true it closes with is what the awaiting coroutine later
// reads through toBool().
DialogAction closeWithTrue(const QString& label, const QString& key = QString())
{
    return DialogAction::text(label, [](DefaultDialog& d) { d.closeWith(true); }, key);
}
}  // namespace

// The label has no parent yet; the dialog or layout it is handed to takes it over. Text wraps
// between 260 and 560 pixels, so a short message does not give a cramped panel and a long one
// grows downwards.
QLabel* dialogTextLabel(const QString& text)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setObjectName(QStringLiteral("dialogContent"));
    l->setMinimumWidth(260);
    l->setMaximumWidth(560);
    return l;
}

QCoro::Task<bool> ConfirmDialog::confirm(QWidget* context, const QString& title, const QString& text,
                                         const QString& textConfirmButton, const QString& textCancelButton)
{
    DefaultDialog::Options o;
    o.title = title;
    o.isConfirmation = true;
    o.textCancelButton = textCancelButton.isEmpty() ? QStringLiteral("CANCELAR") : textCancelButton;
    // A custom confirm label is upper-cased, so "Excluir" shows as "EXCLUIR", while a custom
    // cancel label is shown as given. Empty labels fall back to the defaults.
    o.actions = {closeWithTrue(textConfirmButton.isEmpty() ? QStringLiteral("CONFIRMAR") : textConfirmButton.toUpper(),
                               QStringLiteral("btn confirmar"))};
    auto* d = new DefaultDialog(context, dialogTextLabel(text), std::move(o));
    const QVariant r = co_await d->showAndWait();
    // A dismissed dialog returns a null QVariant, and toBool() makes that false, so leaving
    // without confirming counts as a refusal.
    co_return r.toBool();
}

QCoro::Task<bool> ConfirmDialog::ok(QWidget* context, const QString& message, const QString& title)
{
    DefaultDialog::Options o;
    o.title = title;
    o.isConfirmation = true;
    o.showCancelButton = false;
    o.actions = {closeWithTrue(QStringLiteral("OK"), QStringLiteral("btn confirmar"))};
    auto* d = new DefaultDialog(context, dialogTextLabel(message), std::move(o));
    const QVariant r = co_await d->showAndWait();
    co_return r.toBool();
}

QCoro::Task<bool> InfoDialog::ok(QWidget* context, const QString& message, const QString& title)
{
    DefaultDialog::Options o;
    o.title = title;
    o.isConfirmation = true;
    o.showCancelButton = false;
    o.actions = {closeWithTrue(QStringLiteral("OK"))};
    auto* d = new DefaultDialog(context, dialogTextLabel(message), std::move(o));
    const QVariant r = co_await d->showAndWait();
    co_return r.toBool();
}

// The result is dropped: the caller resumes in the same way whether OK was pressed or the dialog
// was dismissed.
QCoro::Task<void> SuccessDialog::ok(QWidget* context, const QString& message)
{
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(15);
    auto* icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::checkCircle, QColor(0x4CAF50), 65, content->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    QLabel* text = dialogTextLabel(message);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    DefaultDialog::Options o;
    o.isConfirmation = true;
    o.showCancelButton = false;
    o.actionsAlignment = Qt::AlignHCenter;
    o.actions = {closeWithTrue(QStringLiteral("OK"), QStringLiteral("btn ok success"))};
    auto* d = new DefaultDialog(context, content, std::move(o));
    co_await d->showAndWait();
}

QString ErrorDialog::shownText(const QString& message)
{
    QString text = MensagemErro::paraUsuario(message);
    const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
    // 11 is the length of "Exception: ". Only the first occurrence goes, wherever it stands:
    // "Erro: Exception: sem rede" becomes "Erro: sem rede".
    if (at >= 0) text.remove(at, 11);
    return text;
}

// Rethrows the stored exception to find its type. AppException comes first so that its own
// message() is used instead of what(). A null pointer skips the rethrow and, like a thrown value
// of another type, ends at the generic text.
QString ErrorDialog::textOf(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& e) {
        return MensagemErro::paraUsuario(e.message());
    } catch (const std::exception& e) {
        return MensagemErro::paraUsuario(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return QStringLiteral("Erro desconhecido.");
}

namespace {
DefaultDialog::Options errorOptions(std::optional<DialogAction> details)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Ops!");
    o.showCancelButton = false;
    o.key = QStringLiteral("dialog error");
    // The optional details button goes in first, so OK is the last action. OK dismisses without a
    // value because the error dialog's show() ignores the result.
    if (details) o.actions << *details;
    o.actions << DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.dismiss(); },
                                    QStringLiteral("BtnOkErrorDialog"));
    return o;
}
}  // namespace

ErrorDialog::ErrorDialog(QWidget* context, const QString& message, const QString& stackTrace,
                         std::optional<DialogAction> details)
    : DefaultDialog(context, dialogTextLabel(shownText(message)), errorOptions(std::move(details)))
{
    // The cast relies on the base having been given a dialogTextLabel as content; putting another
    // widget there would break it.
    auto* label = static_cast<QLabel*>(content());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
    // Logs the message as received, not the shortened text on screen. With an empty trace nothing
    // is logged here.
    if (!stackTrace.isEmpty()) Logger::saveLogFile(message, stackTrace, true);
}

QCoro::Task<void> ErrorDialog::show(QWidget* context, const QString& message, const QString& stackTrace,
                                    std::optional<DialogAction> details)
{
    // The trace goes to the log file (the dialog writes it there), never to standard output.
    auto* d = new ErrorDialog(context, message, stackTrace, std::move(details));
    co_await d->showAndWait();
}

QCoro::Task<void> ErrorDialog::show(QWidget* context, std::exception_ptr error)
{
    const QString text = textOf(error);
    // Taken before the first suspension, while the caller's stack is still there. It describes
    // where the error is being shown from, not where it was thrown. Both strings live in this
    // coroutine's frame, so the references passed on stay valid during the wait.
    const QString trace = Logger::currentStackTrace();
    co_await show(context, text, trace);
}

void ErrorDialog::showEvent(QShowEvent* event)
{
    DefaultDialog::showEvent(event);
    setFocus();
    // A layer that is hidden and shown again gets another show event; the flag keeps the opening
    // beep to the first one.
    if (!displayed_) {
        displayed_ = true;
        UiSound::beepError();
    }
}

void ErrorDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is consumed in both cases, so it never reaches the base handler; only the beep
        // depends on whether an action has the focus. Other keys, Escape among them, go on to
        // DefaultDialog.
        if (!actionHasFocus()) UiSound::beepError();
        event->accept();
        return;
    }
    DefaultDialog::keyPressEvent(event);
}

namespace {
// A text editor that turns Enter, on the main keys or the keypad, into a submit. Without a
// callback the key is still swallowed and adds no line.
class NoteEdit : public QPlainTextEdit {
public:
    std::function<void()> onSubmit;
protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Enter submits the note; Shift+Enter starts a new line.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            if (onSubmit) onSubmit();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};
}  // namespace

QCoro::Task<std::optional<bool>> ObservationDialog::show(QWidget* context, const QString& message,
                                                         std::function<void(const QString&)> onSave,
                                                         const QString& title)
{
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    if (!message.isEmpty()) col->addWidget(dialogTextLabel(message));
    auto* label = new QLabel(QStringLiteral("Observação"));
    label->setProperty("role", "fieldLabel");
    col->addWidget(label);
    auto* note = new NoteEdit;
    note->setObjectName(QStringLiteral("observacao"));
    // Room for four text lines plus 22 pixels: with a line spacing of 20 the field is 102 high.
    note->setFixedHeight(note->fontMetrics().lineSpacing() * 4 + 22);
    col->addWidget(note);

    // Shared by the confirm button and the Enter key. onSave runs before closeWith, so a throw
    // skips the closing and the typed note stays on screen. The error dialog is detached because
    // this plain callback cannot await, and the exception_ptr keeps the error alive after the
    // catch block ends.
    auto save = [note, onSave](DefaultDialog& d) {
        try {
            if (onSave) onSave(note->toPlainText());
            d.closeWith(true);
        } catch (...) {
            detach(ErrorDialog::show(&d, std::current_exception()));
        }
    };
    DefaultDialog::Options o;
    o.title = title;
    o.width = 400;
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.actions = {DialogAction::text(QStringLiteral("CONFIRMAR"), save, QStringLiteral("btn confirmar"))};
    auto* d = new DefaultDialog(context, content, std::move(o));
    // Set only now because it needs the finished dialog. It holds its own copy of save, as the
    // button does.
    note->onSubmit = [d, save] { save(*d); };
    note->setFocus();
    const QVariant r = co_await d->showAndWait();
    // Keeps a dismissal apart from an answer: null becomes nullopt, and the true from save becomes
    // true.
    co_return r.isNull() ? std::nullopt : std::optional<bool>(r.toBool());
}
