/*
 * Puts the certificate questions to the user as dialogs over one parent widget: file choice,
 * password and error message. The password dialog is built here as a content widget inside the
 * shared frame; its button and the Enter key lead to the same check, which closes it with the
 * text. The other dialogs come from shared helpers. QCoro tasks start running when called, so each
 * call sets its dialog going and the co_await only waits for the answer.
 */
#include "shared/components/dialogs/desktop_certificado_ui.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "shared/components/dialogs/file_dialogs.h"
#include "shared/components/dialogs/message_dialogs.h"

namespace {

// Closes the dialog with the password, or shows why it cannot.
void confirmarSenha(DefaultDialog& d, QLineEdit* senha, QLabel* erro)
{
    // An empty password never becomes a result: the dialog stays open with the message, so a
    // returned text has at least one character.
    if (senha->text().isEmpty()) {
        erro->setText(QStringLiteral("Campo obrigatório"));
        return;
    }
    d.closeWith(senha->text());
}

}  // namespace

QCoro::Task<std::optional<QString>> SenhaCertificadoDialog::show(QWidget* context)
{
    auto* conteudo = new QWidget;
    conteudo->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(conteudo);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* rotulo = new QLabel(QStringLiteral("Senha"));
    rotulo->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
    layout->addWidget(rotulo);
    auto* senha = new QLineEdit;
    senha->setObjectName(QStringLiteral("senha"));
    senha->setEchoMode(QLineEdit::Password);
    senha->setMinimumHeight(34);
    layout->addWidget(senha);
    auto* erro = new QLabel;
    erro->setObjectName(QStringLiteral("senhaErro"));
    erro->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 12px;"));
    // Its line is always kept, so the panel does not change size as it comes and goes.
    erro->setFixedHeight(erro->fontMetrics().height() + 2);
    layout->addWidget(erro);
    // textEdited fires for edits by the user, not for setText. With erro as context object, the
    // connection ends when that label is destroyed.
    QObject::connect(senha, &QLineEdit::textEdited, erro, [senha, erro] {
        erro->setText(senha->text().isEmpty() ? QStringLiteral("Campo obrigatório") : QString());
    });

    DefaultDialog::Options o;
    o.title = QStringLiteral("Senha do certificado");
    o.textCancelButton = QStringLiteral("CANCELAR");
    o.key = QStringLiteral("senhaCertificadoDialog");
    o.actions = {DialogAction::text(
        QStringLiteral("CONFIRMAR"), [senha, erro](DefaultDialog& d) { confirmarSenha(d, senha, erro); },
        QStringLiteral("btn confirmar senha certificado"))};
    auto* d = new DefaultDialog(context, conteudo, std::move(o));
    QObject::connect(senha, &QLineEdit::returnPressed, d, [d, senha, erro] { confirmarSenha(*d, senha, erro); });
    senha->setFocus();
    const QVariant r = co_await d->showAndWait();
    // A null variant means no password was confirmed and becomes nullopt; a confirmed one is never
    // empty, so the two cannot be confused.
    if (r.isNull()) co_return std::nullopt;
    co_return r.toString();
}

// The extension "pfx" gives the filter "*.pfx". Both reference parameters are read before the
// first suspension, and openFileName takes its strings by value.
QCoro::Task<QString> DesktopCertificadoUi::openFile(const QString& title, const QString& extension)
{
    // The shared file dialog keeps the dialog until its answer has been read: one deleted on close
    // took the queued "finished" with it, and the choice never ended.
    auto escolha = FileDialogs::openFileName(parent_, title, QStringLiteral("*.%1").arg(extension));
    co_return co_await std::move(escolha);
}

QCoro::Task<std::optional<QString>> DesktopCertificadoUi::askPassword()
{
    auto pergunta = SenhaCertificadoDialog::show(parent_);
    std::optional<QString> senha = co_await std::move(pergunta);
    co_return senha;
}

QCoro::Task<void> DesktopCertificadoUi::showError(const QString& text, const QString& stackTrace)
{
    auto erro = ErrorDialog::show(parent_, text, stackTrace);
    co_await std::move(erro);
}
