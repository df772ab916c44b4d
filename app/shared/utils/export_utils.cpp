/*
 * Hands files to the user as a shared document, a download link, a local copy or an opened PDF.
 * Both exportar functions first await escolherModoExportacao, which completes the link branch
 * itself and answers true only when local work remains. The text export then copies to a picked
 * folder, while the PDF export goes on to abrir. Failures are thrown as AppException, whereas a
 * dismissed question ends the task quietly. ShareServices is held by reference across suspensions,
 * so it must outlive the returned task.
 */
#include "shared/utils/export_utils.h"

#include <functional>

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/plugin_manager.h"
#include "shared/plugins/share_plugin.h"
#include "shared/plugins/share_services.h"
#include "shared/utils/temp_directory.h"

namespace XmlUtils {

QCoro::Task<std::optional<SharePluginResponse>> shareXML(const QDomElement& element)
{
    return shareXML(element, plugin().share);
}

// This is not a coroutine: it runs straight through to the return and hands back the share
// plugin's own task, so awaiting that task does not need the element.
QCoro::Task<std::optional<SharePluginResponse>> shareXML(const QDomElement& element, SharePlugin& share)
{
    // Written before the first suspension: the element is the caller's.
    const QString path = getCustomTemporaryDirectory() + QStringLiteral("nota_fiscal_rejeitada.xml");
    QString text;
    QTextStream stream(&text);
    // An indent of -1 makes Qt add no whitespace between the elements.
    element.save(stream, -1);
    writeNewFile(path, text.toUtf8());
    return share.awaitShareFiles({path}, QStringLiteral("XML de nota fiscal rejeitada."));
}

}  // namespace XmlUtils

namespace {

// Asks the mode and handles the download-link branch. Returns true when the caller must make
// the local copy.
QCoro::Task<bool> escolherModoExportacao(QString file, QString name, ShareServices& services, QString semContexto)
{
    // Checked before asking, since the question needs a context to appear in; the message is the
    // caller's, so each export reports its own.
    if (!services.ui.hasContext()) throw AppException(semContexto);
    QCoro::Task<std::optional<EnumSharingMode>> pergunta = services.ui.awaitShareMode();
    const std::optional<EnumSharingMode> mode = co_await std::move(pergunta);
    // False stands both for a dismissed question and for a link already shown, so callers just
    // return on it.
    if (!mode) co_return false;
    if (*mode == EnumSharingMode::SO) co_return true;
    IFileUploader* uploader = &services.uploader;
    // The closure owns copies of the file and name and shares only the uploader, which must stay
    // alive until the upload ends.
    std::function<std::optional<QString>()> envio = [uploader, file, name] { return uploader->shareFiles({file}, name); };
    QCoro::Task<std::optional<QString>> enviando = Background::run(envio);
    const std::optional<QString> link = co_await std::move(enviando);
    // An upload that returns no link is an error, unlike a missing mode, which is the user's
    // choice.
    if (!link) throw AppException(QStringLiteral("Não foi possível gerar o link de download."));
    QCoro::Task<void> mostrar = services.ui.awaitDownloadLink(*link, name);
    co_await std::move(mostrar);
    co_return false;
}

}  // namespace

namespace TxtUtils {

QCoro::Task<void> exportar(QString file, QString name) { return exportar(file, name, defaultShareServices()); }

// The strings are taken by value so that the coroutine frame keeps them after the caller's own are
// gone.
QCoro::Task<void> exportar(QString file, QString name, ShareServices& services)
{
    QCoro::Task<bool> modo = escolherModoExportacao(
        file, name, services, QStringLiteral("Não foi possível obter o contexto para solicitação do modo de compartilhamento."));
    if (!co_await std::move(modo)) co_return;
    QCoro::Task<QString> pasta = services.ui.awaitExistingDirectory();
    const QString folder = co_await std::move(pasta);
    // No folder picked: the export ends without an error or a message.
    if (folder.isEmpty()) co_return;
    const QString target = checkedPathInside(folder, name);
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    if (QFile::exists(target) && !QFile::remove(target))
        throw AppException(QStringLiteral("Não foi possível substituir \"%1\".").arg(target));
    if (!QFile::copy(file, target))
        throw AppException(QStringLiteral("Não foi possível copiar o arquivo para \"%1\".").arg(target));
    services.ui.showFileSaved(target);
}

}  // namespace TxtUtils

namespace PdfUtils {

QCoro::Task<void> exportar(QString file, QString name) { return exportar(file, name, defaultShareServices()); }

QCoro::Task<void> exportar(QString file, QString name, ShareServices& services)
{
    QCoro::Task<bool> modo =
        escolherModoExportacao(file, name, services, QStringLiteral("Não foi possível solicitar o modo de compartilhamento."));
    if (!co_await std::move(modo)) co_return;
    // For a PDF the local mode opens the file where it is; a destination is asked for only if no
    // viewer takes it.
    QCoro::Task<void> abrindo = abrir(file, name, services);
    co_await std::move(abrindo);
}

QCoro::Task<void> abrir(QString file, QString name, ShareServices& services)
{
    if (services.urls.open(QUrl::fromLocalFile(file))) co_return;
    // No viewer: the file gets its name and a place the operator can find.
    const QString nome = name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".pdf");
    // Tracks the path to report at the end; it moves on only after a copy has succeeded.
    QString onde = file;
    const QString nomeado = checkedPathInside(QFileInfo(file).absolutePath(), nome);
    // When the file already bears the wanted name there is nothing to copy, and the remove below
    // would delete the source itself.
    if (nomeado != QFileInfo(file).absoluteFilePath()) {
        QFile::remove(nomeado);
        // A failed copy is tolerated here: onde still points at the original file.
        if (QFile::copy(file, nomeado)) onde = nomeado;
    }
    // Without a context the dialog is skipped and only the location is reported.
    if (services.ui.hasContext()) {
        QCoro::Task<QString> escolha = services.ui.awaitSaveFileName(QStringLiteral("Salvar como"), nome);
        const QString destino = co_await std::move(escolha);
        // Cancelling keeps the temporary location, which is still shown below.
        if (!destino.isEmpty()) {
            if (QFile::exists(destino) && !QFile::remove(destino))
                throw AppException(QStringLiteral("Não foi possível substituir \"%1\".").arg(destino));
            if (!QFile::copy(onde, destino)) throw AppException(QStringLiteral("Não foi possível copiar o arquivo para \"%1\".").arg(destino));
            onde = destino;
        }
    }
    services.ui.showFileSaved(onde);
}

}  // namespace PdfUtils

namespace OpenUrlUtils {

void open(const QString& address) { open(address, defaultShareServices()); }

void open(const QString& address, ShareServices& services)
{
    // Strict mode rejects a malformed address instead of repairing it, so what was checked is what
    // gets opened.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web addresses: a file or program address must not reach the system launcher.
    if (!url.isValid() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) || url.host().isEmpty())
        throw AppException(QStringLiteral("Endereço inválido: \"%1\".").arg(address));
    if (!services.urls.open(url)) throw AppException(QStringLiteral("Não foi possível abrir o endereço \"%1\".").arg(address));
}

}  // namespace OpenUrlUtils
