/*
 * Runs the file dialogs without blocking: each function configures a QFileDialog, and one shared
 * coroutine opens it, waits for finished, reads the selection and disposes of it. Every outcome
 * other than an accepted selection comes back as an empty string.
 */
#include "shared/components/dialogs/file_dialogs.h"

#include <QFileDialog>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace {

// Takes charge of the dialog, which must be fully configured by then, because it is opened before
// the first suspension.
QCoro::Task<QString> aguardarArquivo(QFileDialog* criado)
{
    QPointer<QFileDialog> dialogo = criado;
    dialogo->setWindowModality(Qt::WindowModal);
    dialogo->open();
    auto fim = qCoro(dialogo.data(), &QFileDialog::finished);
    const int resultado = co_await std::move(fim);
    QString escolhido;
    // The parent may have destroyed the dialog during the wait; the result is then empty, as for a
    // cancel.
    if (dialogo) {
        // The selection is read before deletion is requested. Only the first path is returned.
        if (resultado == QDialog::Accepted && !dialogo->selectedFiles().isEmpty()) escolhido = dialogo->selectedFiles().first();
        dialogo->deleteLater();
    }
    co_return escolhido;
}

}  // namespace

namespace FileDialogs {

QCoro::Task<QString> openFileName(QWidget* parent, QString title, QString filter)
{
    auto* dialogo = new QFileDialog(parent, title, QString(), filter);
    dialogo->setObjectName(QStringLiteral("openFileDialog"));
    dialogo->setFileMode(QFileDialog::ExistingFile);
    dialogo->setAcceptMode(QFileDialog::AcceptOpen);
    QCoro::Task<QString> escolha = aguardarArquivo(dialogo);
    co_return co_await std::move(escolha);
}

QCoro::Task<QString> saveFileName(QWidget* parent, QString title, QString proposedName)
{
    auto* dialogo = new QFileDialog(parent, title, proposedName);
    dialogo->setObjectName(QStringLiteral("saveFileDialog"));
    // AnyFile accepts a name that does not exist yet, as saving needs.
    dialogo->setFileMode(QFileDialog::AnyFile);
    dialogo->setAcceptMode(QFileDialog::AcceptSave);
    QCoro::Task<QString> escolha = aguardarArquivo(dialogo);
    co_return co_await std::move(escolha);
}

QCoro::Task<QString> existingDirectory(QWidget* parent, QString title)
{
    auto* dialogo = new QFileDialog(parent, title);
    dialogo->setObjectName(QStringLiteral("directoryDialog"));
    dialogo->setFileMode(QFileDialog::Directory);
    dialogo->setOption(QFileDialog::ShowDirsOnly);
    QCoro::Task<QString> escolha = aguardarArquivo(dialogo);
    co_return co_await std::move(escolha);
}

}  // namespace FileDialogs
