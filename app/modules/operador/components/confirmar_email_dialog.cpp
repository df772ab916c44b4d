/*
 * Compares a typed code with the one held in codigo_ and closes with true on a match. A click or
 * Enter leads to confirmar, which counts a wrong code before it runs the field's validators, so
 * the message reflects the new count. Resending awaits the caller's function, then replaces the
 * code and clears the counter that may be shared with the caller. While a resend is pending,
 * reenviando_ blocks both confirming and a second resend.
 */
#include "modules/operador/components/confirmar_email_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/classes/toast_host.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/stores/observable.h"
#include "utilvano/masked/line_edit_formatter.h"
#include "utilvano/masked/text_input_formatter.h"
#include "utilvano/validators/validator.h"

namespace {

const QString kLimiteTentativas = QStringLiteral("Limite de tentativas atingido. Reenvie o código.");

DefaultDialog::Options confirmarEmailFrameOptions()
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Verifique seu e-mail!");
    o.width = 300;
    o.showCancelButton = false;
    o.requestFocus = true;
    // The cast holds because these options are given only to the ConfirmarEmailDialog constructor.
    o.actions = {DialogAction::text(
        QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { static_cast<ConfirmarEmailDialog&>(d).confirmar(); },
        QStringLiteral("btn confirmar"))};
    return o;
}

}  // namespace

QString ConfirmarEmailDialog::mascararEmail(const QString& email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    const QString local = at < 0 ? email : email.left(at);
    // With fewer than two characters before the @ there is nothing to mask, so the text comes back
    // as it is.
    if (local.size() < 2) return email;
    // A local part of eight letters such as "operador" gives 8 - 4 = 4 asterisks, so "op****";
    // with two to four letters the count is 0 and only the first two letters remain.
    const qsizetype asteriscos = qMax<qsizetype>(0, local.size() - 4);
    return local.left(2) + QString(asteriscos, QLatin1Char('*')) + (at < 0 ? QString() : email.mid(at));
}

ConfirmarEmailDialog::ConfirmarEmailDialog(QWidget* context, QString codigo, const QString& email, Reenviar reenviar,
                                           std::shared_ptr<Tentativas> tentativas, std::weak_ptr<IToastHost> avisos)
    : DefaultDialog(context, new QWidget, confirmarEmailFrameOptions()), codigo_(std::move(codigo)), reenviar_(std::move(reenviar)),
      tentativas_(tentativas ? std::move(tentativas) : std::make_shared<Tentativas>()), avisos_(std::move(avisos))
{
    setObjectName(QStringLiteral("confirmarEmailDialog"));
    options_.onKey = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) confirmar();
        else if (e->key() == Qt::Key_Escape) tapOutside();
    };

    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* texto = new QLabel(QStringLiteral("Digite o código de verificação que enviamos para o e-mail ") + mascararEmail(email));
    texto->setObjectName(QStringLiteral("textoConfirmarEmail"));
    texto->setWordWrap(true);
    texto->setAlignment(Qt::AlignCenter);
    col->addWidget(texto);

    auto* botaoReenviar = new QPushButton(QStringLiteral("REENVIAR E-MAIL"));
    botaoReenviar->setObjectName(QStringLiteral("btn reenviar email"));
    botaoReenviar->setProperty("variant", "text");
    botaoReenviar->setCursor(Qt::PointingHandCursor);
    // Keeps Enter from pressing this button as an auto-default; Enter belongs to confirmar.
    botaoReenviar->setAutoDefault(false);
    connect(botaoReenviar, &QPushButton::clicked, this, [this] { detach(reenviarEmail()); });
    col->addWidget(botaoReenviar, 0, Qt::AlignHCenter);

    using utilvano::CustomValidator;
    TextFormField::Options f;
    f.label = QStringLiteral("Código");
    f.maxLength = 4;
    // Each predicate returns true when the value must be refused. Both read tentativas_ and
    // codigo_ at validation time, so a resent code takes effect without building the field again.
    f.validator = utilvano::InputValidator(
        {std::make_shared<CustomValidator>([this](const auto&) { return tentativas_->esgotado(); }, kLimiteTentativas),
         std::make_shared<CustomValidator>([this](const utilvano::OptionalText& t) { return t.value_or(QString()).trimmed() != codigo_; },
                                           QStringLiteral("Código inválido."))},
        true);
    campo_ = new TextFormField(f);
    utilvano::LineEditFormatter::install(campo_->edit(),
                                         {std::make_shared<utilvano::AllowCharactersInputFormatter>(QStringLiteral("0123456789"))});
    form_ = new FormGroup(this);
    form_->add(campo_);
    col->addWidget(campo_);
}

void ConfirmarEmailDialog::showEvent(QShowEvent* event)
{
    DefaultDialog::showEvent(event);
    // Runs on the next pass of the event loop, after the show event is done. The edit is also the
    // timer's context, so nothing runs if it is destroyed first.
    QTimer::singleShot(0, campo_->edit(), [e = campo_->edit()] { e->setFocus(); });
}

QCoro::Task<bool> ConfirmarEmailDialog::show(QWidget* context, const QString& codigo, const QString& email, Reenviar reenviar,
                                             std::shared_ptr<Tentativas> tentativas, std::weak_ptr<IToastHost> avisos)
{
    auto* d = new ConfirmarEmailDialog(context, codigo, email, std::move(reenviar), std::move(tentativas), std::move(avisos));
    const QVariant r = co_await d->showAndWait();
    // An invalid QVariant converts to false, so closing without a result counts as not confirmed.
    co_return r.toBool();
}

void ConfirmarEmailDialog::confirmar()
{
    if (isClosed() || reenviando_) return;
    const QString typed = campo_->text().trimmed();
    // Only a typed wrong code counts; the fifth spends the code.
    if (!tentativas_->esgotado() && !typed.isEmpty() && typed != codigo_) ++tentativas_->erradas;
    if (!form_->validate()) {
        form_->setAutovalidate(true);
        return;
    }
    form_->save();
    closeWith(true);
}

QCoro::Task<void> ConfirmarEmailDialog::reenviarEmail()
{
    if (reenviando_ || !reenviar_) co_return;
    reenviando_ = true;
    // The dialog may be destroyed while the coroutine is suspended, so self is checked after each
    // await before a member is touched.
    QPointer<ConfirmarEmailDialog> self(this);
    // A co_await is not allowed inside a catch handler, so the exception is kept and shown further
    // down.
    std::exception_ptr failure;
    std::optional<QString> novo;
    try {
        Reenviar reenviar = reenviar_;
        // The inner coroutine reads its capture from the lambda object, so work stays a named
        // local that lives across the await.
        std::function<QCoro::Task<QString>(LoadingDialogController&)> work =
            [reenviar](LoadingDialogController&) -> QCoro::Task<QString> { co_return co_await reenviar(); };
        const QString message = QStringLiteral("Verificando e-mail...");
        novo = co_await LoadingDialog::inProgress<QString>(this, message, work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        co_await ErrorDialog::show(this, failure);
        // Cleared only after the error dialog has closed, so confirming stays blocked while it is
        // open.
        if (self) self->reenviando_ = false;
        co_return;
    }
    codigo_ = *novo;
    // Resets the shared counter, so a caller holding the same object also sees fresh tries for the
    // new code.
    tentativas_->erradas = 0;
    reenviando_ = false;
    // An error already on screen was worked out from the old code and count, so it is evaluated
    // again.
    if (form_->autovalidate() || campo_->errorText()) campo_->validate();
    if (auto avisos = avisos_.lock()) avisos->showToast(QStringLiteral("E-mail enviado"));
}
