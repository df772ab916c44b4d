#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "shared/plugins/share_plugin_response.h"

struct ShareServices;

// Hands files to the user: a copy saved where the user chooses, or a download link.
class SharePlugin {
public:
    virtual ~SharePlugin() = default;
    // nullopt for an empty list or when the user dismissed the choice of mode.
    virtual std::optional<SharePluginResponse> shareFiles(const QStringList& files, const QString& name,
                                                          std::optional<EnumSharingMode> mode = std::nullopt) = 0;
    // The same flow for a coroutine on the UI thread: the questions are awaited and the upload
    // and the copy run on a worker. By default it is the blocking flow.
    virtual QCoro::Task<std::optional<SharePluginResponse>> awaitShareFiles(QStringList files, QString name,
                                                                              std::optional<EnumSharingMode> mode = std::nullopt)
    {
        co_return shareFiles(files, name, mode);
    }
    static SharePlugin& instance();

private:
    static std::unique_ptr<SharePlugin> setPlatform();
};

// The same flow on every platform: the platform differences live in the dialogs.
class SharePluginFilePicker : public SharePlugin {
public:
    explicit SharePluginFilePicker(ShareServices& services) : services_(services) {}
    std::optional<SharePluginResponse> shareFiles(const QStringList& files, const QString& name,
                                                  std::optional<EnumSharingMode> mode = std::nullopt) override;
    QCoro::Task<std::optional<SharePluginResponse>> awaitShareFiles(QStringList files, QString name,
                                                                      std::optional<EnumSharingMode> mode = std::nullopt) override;

private:
    ShareServices& services_;
};
