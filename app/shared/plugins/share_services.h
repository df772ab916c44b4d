#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "shared/plugins/share_plugin_response.h"

class QUrl;

// The dialogs the share flows need. The desktop version shows real dialogs over the main
// window; tests hand in a scripted one.
class IShareUi {
public:
    virtual ~IShareUi() = default;
    // False while there is no main window to show the dialogs over.
    virtual bool hasContext() const = 0;
    // "Compartilhar" or "Link de download"; nullopt when dismissed.
    virtual std::optional<EnumSharingMode> chooseShareMode() = 0;
    // Save dialog that confirms before replacing a file; empty when cancelled.
    virtual QString getSaveFileName(const QString& title, const QString& proposedName) = 0;
    // Folder picker; empty when cancelled.
    virtual QString getExistingDirectory() = 0;
    virtual void showDownloadLink(const QString& link, const QString& documentName) = 0;
    // "Arquivo salvo com sucesso." with "ABRIR".
    virtual void showFileSaved(const QString& path) = 0;

    // The same questions for a flow that awaits them: a user interface that can show them
    // without a nested event loop does so; the plain ones answer at once.
    virtual QCoro::Task<std::optional<EnumSharingMode>> awaitShareMode() { co_return chooseShareMode(); }
    virtual QCoro::Task<QString> awaitSaveFileName(QString title, QString proposedName)
    {
        co_return getSaveFileName(title, proposedName);
    }
    virtual QCoro::Task<QString> awaitExistingDirectory() { co_return getExistingDirectory(); }
    virtual QCoro::Task<void> awaitDownloadLink(QString link, QString documentName)
    {
        showDownloadLink(link, documentName);
        co_return;
    }
};

// Opens a file with its associated application or an address in the external browser.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual bool open(const QUrl& url) = 0;
};

// Uploads files for sharing and returns the download link, or nullopt on any failure.
class IFileUploader {
public:
    virtual ~IFileUploader() = default;
    virtual std::optional<QString> shareFiles(const QStringList& files, const QString& documentName) = 0;
};

// What the export and share flows use; `defaultShareServices()` is the process-wide one.
struct ShareServices {
    IShareUi& ui;
    IUrlOpener& urls;
    IFileUploader& uploader;
};
ShareServices& defaultShareServices();
