#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

// Latest and minimum versions from the account service, and the installer download. The real
// implementation is installed with `setPlatformFactory`; the default one reports no update. Calls block on the network: run them off the UI thread.
class AutoUpdatePlugin {
public:
    struct Progress {
        double progress = 0;  // 0..1 of the announced length
        qint64 size = 0;
        qint64 downloaded = 0;
    };

    virtual ~AutoUpdatePlugin() = default;
    virtual QString latestVersionAvailable() = 0;
    virtual bool needUpdate() = 0;
    virtual std::optional<QString> minimumVersionNeeded() = 0;
    virtual bool hasToUpdate() = 0;
    virtual QString pathDownload() = 0;
    virtual QString downloadFileName() = 0;
    virtual void update(const std::function<void(const Progress&)>& onProgress) = 0;

    using Factory = std::function<std::unique_ptr<AutoUpdatePlugin>()>;
    // Must run before the first `instance()`.
    static void setPlatformFactory(Factory factory);
    static AutoUpdatePlugin& instance();

private:
    static std::unique_ptr<AutoUpdatePlugin> setPlatform();
};
