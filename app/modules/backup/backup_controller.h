#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/plugins/share_plugin_response.h"

class SharePlugin;

// What the backup flow asks of its page: the progress dialog, the choice of sharing mode and
// the closing dialogs.
class IBackupUi {
public:
    virtual ~IBackupUi() = default;
    virtual void showProgress(const QString& text) = 0;  // opens or retitles the progress dialog
    virtual void closeProgress() = 0;
    virtual QCoro::Task<std::optional<EnumSharingMode>> chooseShareMode() = 0;
    virtual void showSuccess(const QString& message) = 0;
    virtual void showError(const QString& message) = 0;
};

class BackupController {
public:
    explicit BackupController(SharePlugin& share) : share_(share) {}
    // The whole flow, ending in the success or error dialog. The copy, the upload and the file
    // work run on a worker; the questions are awaited on the UI thread.
    QCoro::Task<void> backup(IBackupUi& ui);
    // Makes, strips and shares the copy; true when the sharing produced a destination.
    QCoro::Task<bool> backupFile(IBackupUi& ui);

private:
    SharePlugin& share_;
};
