/*
 * Saves files where the user chooses, or uploads them and shows a download link. The blocking and
 * the awaited method go through the same steps: check for files and a window, settle the mode,
 * then take the link branch or the save branch. The awaited one suspends at each dialog and hands
 * the upload, the zipping and the copy to `Background::run`. Read and write failures leave as
 * AppException, while a cancelled dialog is an ordinary result.
 */
#include "shared/plugins/share_plugin.h"

#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "shared/classes/background.h"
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

namespace {
// The source is read whole into memory. QSaveFile writes to a temporary file and replaces the
// target only in `commit()`, so a failed write leaves an existing target as it was.
void copiarArquivoCompartilhado(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Não foi possível ler \"%1\": %2").arg(source, in.errorString()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        throw AppException(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(target, out.errorString()));
}
}  // namespace

std::optional<SharePluginResponse> SharePluginFilePicker::shareFiles(const QStringList& files, const QString& name,
                                                                     std::optional<EnumSharingMode> mode)
{
    if (files.isEmpty()) return std::nullopt;
    // Checked even when the caller passed a mode, because the save dialog and the link dialog need
    // the window too.
    if (!services_.ui.hasContext())
        throw AppException(QStringLiteral("Não foi possível solicitar o modo de compartilhamento."));
    if (!mode) mode = services_.ui.chooseShareMode();
    if (!mode) return std::nullopt;

    if (*mode == EnumSharingMode::AWS) {
        const std::optional<QString> link = services_.uploader.shareFiles(files, name);
        // A failed upload shows no dialog but still returns a response, with an empty location;
        // nullopt is kept for "nothing was chosen".
        if (link) services_.ui.showDownloadLink(*link, name);
        return SharePluginResponse{link, EnumSharingMode::AWS};
    }

    // One file goes out as it is; two or more are first packed into one zip, so the user answers a
    // single save dialog.
    const QString source = files.size() == 1 ? files.first() : ZipUtils::create(name, files);
    const QString target =
        services_.ui.getSaveFileName(QStringLiteral("Selecione o local de destino"), QFileInfo(source).fileName());
    if (target.isEmpty()) return SharePluginResponse{std::nullopt, EnumSharingMode::SO};
    copiarArquivoCompartilhado(source, target);
    return SharePluginResponse{target, EnumSharingMode::SO};
}

// The list and the name are taken by value because the coroutine outlives the call expression:
// references to the caller's temporaries could dangle after the first suspension.
QCoro::Task<std::optional<SharePluginResponse>> SharePluginFilePicker::awaitShareFiles(QStringList files, QString name,
                                                                                         std::optional<EnumSharingMode> mode)
{
    if (files.isEmpty()) co_return std::nullopt;
    if (!services_.ui.hasContext())
        throw AppException(QStringLiteral("Não foi possível solicitar o modo de compartilhamento."));
    if (!mode) {
        QCoro::Task<std::optional<EnumSharingMode>> pergunta = services_.ui.awaitShareMode();
        mode = co_await std::move(pergunta);
    }
    if (!mode) co_return std::nullopt;

    if (*mode == EnumSharingMode::AWS) {
        // The closure owns copies of the list and the name but only points to the uploader, which
        // must therefore outlive the upload.
        IFileUploader* uploader = &services_.uploader;
        std::function<std::optional<QString>()> envio = [uploader, files, name] { return uploader->shareFiles(files, name); };
        QCoro::Task<std::optional<QString>> enviando = Background::run(envio);
        const std::optional<QString> link = co_await std::move(enviando);
        if (link) {
            QCoro::Task<void> mostrar = services_.ui.awaitDownloadLink(*link, name);
            co_await std::move(mostrar);
        }
        co_return SharePluginResponse{link, EnumSharingMode::AWS};
    }

    QString source = files.first();
    if (files.size() > 1) {
        std::function<QString()> compactar = [name, files] { return ZipUtils::create(name, files); };
        QCoro::Task<QString> zip = Background::run(compactar);
        source = co_await std::move(zip);
    }
    QCoro::Task<QString> destino =
        services_.ui.awaitSaveFileName(QStringLiteral("Selecione o local de destino"), QFileInfo(source).fileName());
    const QString target = co_await std::move(destino);
    if (target.isEmpty()) co_return SharePluginResponse{std::nullopt, EnumSharingMode::SO};
    std::function<void()> copiar = [source, target] { copiarArquivoCompartilhado(source, target); };
    QCoro::Task<void> copia = Background::run(copiar);
    co_await std::move(copia);
    co_return SharePluginResponse{target, EnumSharingMode::SO};
}
