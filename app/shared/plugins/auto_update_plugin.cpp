/*
 * Hands out the process's single updater, built on the first instance() call by the installed
 * factory or, without one, by a fallback. That fallback reports no update and throws AppException
 * when asked for a download path or file name. The choice is made once, so a factory installed
 * later has no effect.
 */
#include "shared/plugins/auto_update_plugin.h"

#include "shared/exceptions/app_exception.h"

namespace {

AutoUpdatePlugin::Factory& factory()
{
    static AutoUpdatePlugin::Factory f;
    return f;
}

// Stands in until the update service client is part of the build.
class AutoUpdatePluginIndisponivel : public AutoUpdatePlugin {
public:
    QString latestVersionAvailable() override { return QStringLiteral("0.0.0"); }
    bool needUpdate() override { return false; }
    std::optional<QString> minimumVersionNeeded() override { return std::nullopt; }
    bool hasToUpdate() override { return false; }
    QString pathDownload() override
    {
        throw AppException(QStringLiteral("Não foi possível carregar o Link de download."));
    }
    QString downloadFileName() override
    {
        throw AppException(QStringLiteral("Não foi possível carregar o nome do arquivo de download."));
    }
    // pathDownload() throws here, so update() ends with the same message and the progress callback
    // is not called.
    void update(const std::function<void(const Progress&)>&) override { pathDownload(); }
};

}  // namespace

void AutoUpdatePlugin::setPlatformFactory(Factory f) { factory() = std::move(f); }

AutoUpdatePlugin& AutoUpdatePlugin::instance()
{
    static const std::unique_ptr<AutoUpdatePlugin> one = setPlatform();
    return *one;
}

std::unique_ptr<AutoUpdatePlugin> AutoUpdatePlugin::setPlatform()
{
    if (factory()) return factory()();
    return std::make_unique<AutoUpdatePluginIndisponivel>();
}
