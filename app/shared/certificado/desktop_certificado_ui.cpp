/*
 * Shows the certificate choice as modal Qt dialogs: a file picker, a password prompt and an error
 * box. Cancelling is reported through the return value, an empty path or nullopt, not by an
 * exception. The password prompt closes as accepted only through its own confirmation step, which
 * refuses an empty field.
 */
#include "shared/certificado/desktop_certificado_ui.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/plugins/beep_plugin.h"
#include "shared/plugins/plugin_manager.h"

SenhaCertificadoDialog::SenhaCertificadoDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Senha do certificado"));
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    // Widgets made without a parent become children of the dialog when the layout takes them, and
    // are deleted with it.
    auto* title = new QLabel(QStringLiteral("Senha do certificado"));
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    layout->addWidget(title);
    auto* label = new QLabel(QStringLiteral("Senha"));
    label->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
    layout->addWidget(label);
    senha_ = new QLineEdit;
    senha_->setObjectName(QStringLiteral("senha"));
    senha_->setEchoMode(QLineEdit::Password);
    senha_->setMinimumHeight(34);
    layout->addWidget(senha_);
    erro_ = new QLabel;
    erro_->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 12px;"));
    erro_->hide();
    layout->addWidget(erro_);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("CANCELAR"), QDialogButtonBox::RejectRole);
    auto* ok = buttons->addButton(QStringLiteral("CONFIRMAR"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The box's accepted signal is left unconnected; the click goes to confirmar, so an empty
    // password keeps the dialog open.
    connect(ok, &QPushButton::clicked, this, &SenhaCertificadoDialog::confirmar);
    connect(senha_, &QLineEdit::returnPressed, this, &SenhaCertificadoDialog::confirmar);
    // Typing hides the message, and clearing the field brings it back; erro_ as context ends the
    // connection when the label is destroyed.
    connect(senha_, &QLineEdit::textEdited, erro_, [this] { erro_->setVisible(senha_->text().isEmpty()); });
    layout->addWidget(buttons);
    senha_->setFocus();
}

QString SenhaCertificadoDialog::senha() const { return senha_->text(); }

void SenhaCertificadoDialog::confirmar()
{
    if (senha_->text().isEmpty()) {
        erro_->setText(QStringLiteral("Campo obrigatório"));
        erro_->show();
        return;
    }
    accept();
}

std::optional<QString> SenhaCertificadoDialog::show(QWidget* parent)
{
    SenhaCertificadoDialog dialog(parent);
    // exec() blocks until the dialog closes, and an accepted result means the password is not
    // empty.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.senha();
}

QString DesktopCertificadoUi::openFile(const QString& title, const QString& extension)
{
    // The extension comes without its dot: "pfx" becomes the filter "*.pfx". Cancelling gives a
    // null string, which the caller sees as empty.
    return QFileDialog::getOpenFileName(parent_, title, QString(), QStringLiteral("*.%1").arg(extension));
}

std::optional<QString> DesktopCertificadoUi::askPassword() { return SenhaCertificadoDialog::show(parent_); }

void DesktopCertificadoUi::showError(const QString& text, const QString& stackTrace)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ops!"), text, QMessageBox::Ok, parent_);
    if (!stackTrace.isEmpty()) box.setDetailedText(stackTrace);
    // The beep comes first because exec() returns only after the box is closed.
    plugin().beep.beepError();
    box.exec();
}
