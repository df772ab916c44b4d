#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/plugins/share_services.h"

class QWidget;

// Real dialogs over the application's main window, awaited only: the blocking questions refuse,
// as they would need an event loop of their own.
class DesktopShareUi : public IShareUi {
public:
    bool hasContext() const override;
    std::optional<EnumSharingMode> chooseShareMode() override;
    QString getSaveFileName(const QString& title, const QString& proposedName) override;
    QString getExistingDirectory() override;
    void showDownloadLink(const QString& link, const QString& documentName) override;
    void showFileSaved(const QString& path) override;
    QCoro::Task<std::optional<EnumSharingMode>> awaitShareMode() override;
    QCoro::Task<QString> awaitSaveFileName(QString title, QString proposedName) override;
    QCoro::Task<QString> awaitExistingDirectory() override;
    QCoro::Task<void> awaitDownloadLink(QString link, QString documentName) override;
};

// "Compartilhar" / "Link de download".
class ChooseShareDialog {
public:
    // A modal layer over `parent`'s window, awaited.
    static QCoro::Task<std::optional<EnumSharingMode>> awaitChoice(QWidget* parent);
};

namespace SnackBarOpenFile {
// "Arquivo salvo com sucesso." with "ABRIR", at the lower right of `host` for a few seconds.
QWidget* show(QWidget* host, const QString& path, IUrlOpener& urls);
}  // namespace SnackBarOpenFile
