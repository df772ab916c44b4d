#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include <QMap>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "modules/app_config/app_config_dto.h"
#include "shared/plugins/auto_update_plugin.h"

// The update service client for Linux: the version information is fetched once per process;
// a downloaded installer runs only after its detached RSA/SHA-256 signature ("<address>.sig")
// verified against the publisher certificate of the installation settings.
class AutoUpdatePluginLinux : public AutoUpdatePlugin {
public:
    static constexpr const char* kCertificadoPublicadorSetting = "certificadoPublicadorAtualizacao";

    struct Dependencies {
        std::function<nlohmann::ordered_json()> fetchVersion;       // the answer of "version/app"
        std::function<std::optional<AppConfigDto>()> appConfig;
        std::function<void(const AppConfigDto&)> saveConfig;
        std::function<QString()> appVersion;
        QString downloadDir;                                         // made on demand
        std::function<bool(const QString& program)> start;           // starts the installer
    };
    // The process's real sources (account service, global state, device information).
    static Dependencies defaults();
    explicit AutoUpdatePluginLinux(Dependencies deps);
    // Makes it the holder's `autoUpdate`; must run before the holder is first used.
    static void registrar(Dependencies deps);

    QString latestVersionAvailable() override;
    bool needUpdate() override;
    std::optional<QString> minimumVersionNeeded() override;
    bool hasToUpdate() override;
    QString pathDownload() override;
    QString downloadFileName() override;
    void update(const std::function<void(const Progress&)>& onProgress) override;

    // Throws AppException unless `signature` is a valid RSA/SHA-256 signature of the file's
    // bytes by the key of the PEM certificate at `certificatePath`, inside its validity.
    static void verificarAssinatura(const QByteArray& content, const QByteArray& signature, const QString& certificatePath);

private:
    using VersionInfo = QMap<QString, QString>;
    // Waits for the one fetch of the process; throws its error.
    const VersionInfo& versionInfo();
    void fetch();

    Dependencies deps_;
    std::once_flag once_;
    std::optional<VersionInfo> info_;
    QString error_;
};
