/*
 * Collects a digits-only code in a form field that the physical keyboard and an on-screen keypad
 * both edit. The Regras given to the constructor decide title, length, messages and whether empty
 * is allowed, so the same code serves each kind of fiscal code. The button and Enter end in
 * confirmar, which validates, saves the form and closes with the text; aguardar turns that result
 * into an optional for the caller.
 */
#include "shared/components/dialogs/editar_codigo_fiscal_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/stores/observable.h"

namespace {
// The cast in the action holds because these options are passed only to the constructor of
// EditarCodigoFiscalDialog.
DefaultDialog::Options opcoes(const EditarCodigoFiscalDialog::Regras& r)
{
    DefaultDialog::Options o;
    o.title = r.titulo;
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.width = 360;
    o.actions = {DialogAction::text(
        QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { static_cast<EditarCodigoFiscalDialog&>(d).confirmar(); },
        QStringLiteral("Btn Confirmar"))};
    return o;
}

// The predicate returns true when the text is wrong. With a maximum of 8 and empty not allowed, 7
// digits give the message and 8 pass. Empty text is left to the second argument of InputValidator,
// so it never gets the "incomplete" message.
utilvano::InputValidator validador(const EditarCodigoFiscalDialog::Regras& r)
{
    const int maximo = r.maximo;
    // NCM: shorter than the maximum; CEST: any length but the maximum (the product page's rule).
    const bool vazioValido = r.vazioValido;
    auto incompleto = std::make_shared<utilvano::CustomValidator>(
        [maximo, vazioValido](const utilvano::OptionalText& t) {
            if (!t || t->isEmpty()) return false;
            return vazioValido ? t->size() != maximo : t->size() < maximo;
        },
        r.mensagemIncompleto);
    return utilvano::InputValidator({incompleto}, !r.vazioValido);
}
}  // namespace

// The base class is initialised before the members, so opcoes reads regras before it is moved into
// regras_. From then on the body must use regras_.
EditarCodigoFiscalDialog::EditarCodigoFiscalDialog(QWidget* context, Regras regras, const std::optional<QString>& inicial)
    : DefaultDialog(context, new QWidget, opcoes(regras)), regras_(std::move(regras))
{
    options_.onKey = [this](QKeyEvent* e) { onKey(e); };
    form_ = new FormGroup(this);
    TextFormField::Options f;
    f.label = regras_.rotulo;
    f.key = regras_.rotulo;
    f.initialValue = inicial.value_or(QString());
    f.validator = validador(regras_);
    f.maxLength = regras_.maximo;
    campo_ = new TextFormField(f);
    campo_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), campo_->edit()));
    campo_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(campo_->edit(), &QLineEdit::returnPressed, this, [this] { confirmar(); });
    form_->add(campo_);

    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacing(8);
    col->addWidget(campo_);
    col->addSpacing(12);
    NumericKeyboardWidget::Options k;
    k.keySize = 25;
    k.doubleZero = true;
    k.requestFocus = true;
    teclado_ = new NumericKeyboardWidget([this](const std::optional<QString>& key) { tecla(key); }, k);
    col->addWidget(teclado_);
}

QCoro::Task<std::optional<QString>> EditarCodigoFiscalDialog::aguardar(EditarCodigoFiscalDialog* d)
{
    // The answer is carried by the variant, so d is not touched once the wait ends.
    const QVariant r = co_await d->showAndWait();
    co_return r.isNull() ? std::nullopt : std::optional<QString>(r.toString());
}

// A key that does not fit is dropped whole: with a maximum of 8, "00" after 7 digits changes
// nothing, while after 6 it fills the field. Backspace on a single digit or an empty field leaves
// it empty.
void EditarCodigoFiscalDialog::tecla(const std::optional<QString>& key)
{
    QString t = campo_->text();
    if (!key) {
        if (t.size() < 2) t.clear();
        else t.chop(1);
    } else if (t.size() + key->size() <= regras_.maximo) {
        t += *key;
    }
    campo_->setText(t);
    // Errors are refreshed on each keypad key only after a first failed confirmation has switched
    // autovalidation on.
    if (form_->autovalidate()) campo_->validate();
    teclado_->redraw();
}

void EditarCodigoFiscalDialog::onKey(QKeyEvent* event)
{
    const int k = event->key();
    // A held Enter sends repeats, which must not confirm again.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !event->isAutoRepeat()) confirmar();
    else if (k == Qt::Key_Escape) ModalRoute::keyPressEvent(event);
}

void EditarCodigoFiscalDialog::confirmar()
{
    // The button, returnPressed and onKey all lead here, so a further call while the dialog is
    // closing has to do nothing.
    if (closing()) return;
    try {
        if (!form_->validate()) {
            form_->setAutovalidate(true);
            return;
        }
        form_->save();
        // A variant holding text, even empty: a confirmed empty CEST is not a cancel.
        closeWith(QVariant(campo_->text()));
    } catch (...) {
        // This method is no coroutine, so the error dialog is started and left to run by itself.
        detach(ErrorDialog::show(this, std::current_exception()));
    }
}
