/*
 * Connects the share flow to real windows by finding the application's main window and opening
 * each question over it. The awaited methods start a dialog and suspend until it is answered,
 * while their blocking counterparts throw at once. A saved file is announced by a small card that
 * removes itself, so nobody waits for it. One instance of the class registers itself during static
 * initialisation, which is how the share services come to use these dialogs without an explicit
 * call.
 */
#include "shared/components/dialogs/desktop_share_ui.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QPointer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "shared/components/dialogs/aws_download_dialog.h"
#include "shared/components/dialogs/file_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/beep_plugin.h"
#include "shared/plugins/dados_empresa_source.h"
#include "shared/plugins/desktop_share_services.h"
#include "shared/plugins/plugin_manager.h"

namespace {

// Takes the first QMainWindow among the top-level widgets, visible or not. The result is null when
// there is none, so callers must cope with a null parent.
QWidget* shareMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) return w;
    return nullptr;
}

}  // namespace

bool DesktopShareUi::hasContext() const { return shareMainWindow() != nullptr; }

namespace {
// Being noreturn lets the methods below that declare a return value consist of this call alone.
// The caller gets an exception rather than an answer that looks like a cancel.
[[noreturn]] void semPerguntaBloqueante()
{
    throw AppException(QStringLiteral("Não foi possível abrir a janela de compartilhamento."));
}
}  // namespace

std::optional<EnumSharingMode> DesktopShareUi::chooseShareMode() { semPerguntaBloqueante(); }

QString DesktopShareUi::getSaveFileName(const QString&, const QString&) { semPerguntaBloqueante(); }

QString DesktopShareUi::getExistingDirectory() { semPerguntaBloqueante(); }

void DesktopShareUi::showDownloadLink(const QString&, const QString&) { semPerguntaBloqueante(); }

void DesktopShareUi::showFileSaved(const QString& path)
{
    // Without a main window there is nothing to place the notice on, so the call ends silently.
    if (QWidget* host = shareMainWindow()) SnackBarOpenFile::show(host, path, defaultShareServices().urls);
}

QCoro::Task<std::optional<EnumSharingMode>> DesktopShareUi::awaitShareMode()
{
    QCoro::Task<std::optional<EnumSharingMode>> escolha = ChooseShareDialog::awaitChoice(shareMainWindow());
    co_return co_await std::move(escolha);
}

QCoro::Task<QString> DesktopShareUi::awaitSaveFileName(QString title, QString proposedName)
{
    QCoro::Task<QString> escolha = FileDialogs::saveFileName(shareMainWindow(), title, proposedName);
    co_return co_await std::move(escolha);
}

QCoro::Task<QString> DesktopShareUi::awaitExistingDirectory()
{
    QCoro::Task<QString> escolha = FileDialogs::existingDirectory(shareMainWindow(), QString());
    co_return co_await std::move(escolha);
}

QCoro::Task<void> DesktopShareUi::awaitDownloadLink(QString link, QString documentName)
{
    QWidget* parent = shareMainWindow();
    std::function<void(const QString&)> showError = [parent](const QString& text) {
        plugin().beep.beepError();
        QMessageBox::critical(parent, QStringLiteral("Ops!"), text);
    };
    // The dialog can be destroyed together with its parent during the wait. QPointer then reads as
    // null and the clean-up at the end is skipped.
    QPointer<AwsDownloadDialog> dialog = new AwsDownloadDialog(
        link, documentName, {PlatformSources::dadosEmpresa(), defaultShareServices().urls, QColor(0x56, 0x45, 0xAC), showError},
        parent);
    dialog->open();
    auto fim = qCoro(dialog.data(), &QDialog::finished);
    co_await std::move(fim);
    // Deletion is deferred because this coroutine can resume from inside the dialog's own finished
    // signal.
    if (dialog) dialog->deleteLater();
}

QCoro::Task<std::optional<EnumSharingMode>> ChooseShareDialog::awaitChoice(QWidget* parent)
{
    // window() widens the layer from the given widget to the whole window holding it; a null
    // parent is passed on as null.
    auto* route = new ModalRoute(parent ? parent->window() : nullptr);
    route->setObjectName(QStringLiteral("chooseShareDialog"));
    route->setPanelWidth(320);
    auto* layout = new QVBoxLayout(route->panel());
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Como deseja compartilhar?"));
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    layout->addWidget(title);
    for (const EnumSharingMode mode : {EnumSharingMode::SO, EnumSharingMode::AWS}) {
        auto* b = new QPushButton(mode == EnumSharingMode::SO ? QStringLiteral("Compartilhar") : QStringLiteral("Link de download"));
        b->setMinimumHeight(40);
        // The choice travels as an int inside a QVariant and is cast back to the enum after the
        // wait.
        QObject::connect(b, &QPushButton::clicked, route, [route, mode] { route->closeWith(static_cast<int>(mode)); });
        layout->addWidget(b);
    }
    QCoro::Task<QVariant> aberto = route->showAndWait();
    const QVariant chosen = co_await std::move(aberto);
    // The test is on validity, not on the number: a mode whose value is 0 still makes a valid
    // variant and is not taken for a dismissal.
    if (!chosen.isValid()) co_return std::nullopt;
    co_return static_cast<EnumSharingMode>(chosen.toInt());
}

namespace SnackBarOpenFile {

// The card is a child of host and deletes itself, on "ABRIR" or on timeout, so the returned
// pointer must not be kept beyond that. urls is captured by reference and has to outlive the card;
// path is copied.
QWidget* show(QWidget* host, const QString& path, IUrlOpener& urls)
{
    auto* card = new QFrame(host);
    card->setObjectName(QStringLiteral("snackBarOpenFile"));
    card->setStyleSheet(QStringLiteral("#snackBarOpenFile { background: #323232; border-radius: 6px; }"
                                       "#snackBarOpenFile QLabel { color: white; background: transparent; }"
                                       "#snackBarOpenFile QPushButton { color: #B39DDB; background: transparent; border: none;"
                                       " font-weight: 600; padding: 4px 8px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 10, 10, 10);
    row->addWidget(new QLabel(QStringLiteral("Arquivo salvo com sucesso.")), 1);
    auto* abrir = new QPushButton(QStringLiteral("ABRIR"));
    abrir->setCursor(Qt::PointingHandCursor);
    QObject::connect(abrir, &QPushButton::clicked, card, [card, path, &urls] {
        urls.open(QUrl::fromLocalFile(path));
        card->deleteLater();
    });
    row->addWidget(abrir);
    // A host 1000 wide gives the full 410, one 400 wide gives 368, which leaves 16 on either side.
    card->setFixedWidth(std::min(410, host->width() - 32));
    card->adjustSize();
    // The position needs the final height, hence adjustSize first. In a 1000 by 700 host, a card
    // of 410 by 50 goes to x 574, y 634.
    card->move(host->width() - card->width() - 16, host->height() - card->height() - 16);
    card->show();
    card->raise();
    // With the card as context the timer is dropped if "ABRIR" has already destroyed it.
    QTimer::singleShot(6000, card, &QObject::deleteLater);
    return card;
}

}  // namespace SnackBarOpenFile

namespace {

// Installed when the library loads, before any share flow can run, so every user of
// defaultShareServices() (the application and the tests alike) gets these dialogs.
[[maybe_unused]] const bool dialogosDaAreaDeTrabalho = [] {
    // A static local lives until the program exits, so the registered pointer stays valid after
    // this lambda returns.
    static DesktopShareUi ui;
    setDefaultShareUi(&ui);
    return true;
}();

}  // namespace
