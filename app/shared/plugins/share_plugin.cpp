#include "shared/plugins/share_plugin.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_services.h"
#include "shared/utils/zip_utils.h"

SharePlugin& SharePlugin::instance()
{
    static const std::unique_ptr<SharePlugin> one = setPlatform();
    return *one;
}

std::unique_ptr<SharePlugin> SharePlugin::setPlatform()
{
    return std::make_unique<SharePluginFilePicker>(defaultShareServices());
}

std::optional<SharePluginResponse> SharePluginFilePicker::shareFiles(const QStringList& files, const QString& name,
                                                                     std::optional<EnumSharingMode> mode)
{
    if (files.isEmpty()) return std::nullopt;
    if (!services_.ui.hasContext())
        throw AppException(QStringLiteral("Não foi possível solicitar o modo de compartilhamento."));
    if (!mode) mode = services_.ui.chooseShareMode();
    if (!mode) return std::nullopt;

    if (*mode == EnumSharingMode::AWS) {
        const std::optional<QString> link = services_.uploader.shareFiles(files, name);
        if (link) services_.ui.showDownloadLink(*link, name);
        return SharePluginResponse{link, EnumSharingMode::AWS};
    }

    const QString source = files.size() == 1 ? files.first() : ZipUtils::create(name, files);
    const QString target =
        services_.ui.getSaveFileName(QStringLiteral("Selecione o local de destino"), QFileInfo(source).fileName());
    if (target.isEmpty()) return SharePluginResponse{std::nullopt, EnumSharingMode::SO};

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Não foi possível ler \"%1\": %2").arg(source, in.errorString()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        throw AppException(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(target, out.errorString()));
    return SharePluginResponse{target, EnumSharingMode::SO};
}
