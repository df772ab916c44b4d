#include "shared/utils/export_utils.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QTextStream>
#include <QUrl>

#include "shared/exceptions/app_exception.h"
#include "shared/plugins/plugin_manager.h"
#include "shared/plugins/share_plugin.h"
#include "shared/plugins/share_services.h"
#include "shared/utils/temp_directory.h"

namespace XmlUtils {

std::optional<SharePluginResponse> shareXML(const QDomElement& element) { return shareXML(element, plugin().share); }

std::optional<SharePluginResponse> shareXML(const QDomElement& element, SharePlugin& share)
{
    const QString path = getCustomTemporaryDirectory() + QStringLiteral("nota_fiscal_rejeitada.xml");
    QString text;
    QTextStream stream(&text);
    element.save(stream, -1);
    writeNewFile(path, text.toUtf8());
    return share.shareFiles({path}, QStringLiteral("XML de nota fiscal rejeitada."));
}

}  // namespace XmlUtils

namespace {

// Asks the mode and handles the download-link branch. Returns true when the caller must make
// the local copy.
bool escolherModo(const QString& file, const QString& name, ShareServices& services, const QString& semContexto)
{
    if (!services.ui.hasContext()) throw AppException(semContexto);
    const std::optional<EnumSharingMode> mode = services.ui.chooseShareMode();
    if (!mode) return false;
    if (*mode == EnumSharingMode::SO) return true;
    const std::optional<QString> link = services.uploader.shareFiles({file}, name);
    if (!link) throw AppException(QStringLiteral("Não foi possível gerar o link de download."));
    services.ui.showDownloadLink(*link, name);
    return false;
}

}  // namespace

namespace TxtUtils {

void exportar(const QString& file, const QString& name) { exportar(file, name, defaultShareServices()); }

void exportar(const QString& file, const QString& name, ShareServices& services)
{
    if (!escolherModo(file, name, services,
                      QStringLiteral("Não foi possível obter o contexto para solicitação do modo de compartilhamento.")))
        return;
    const QString folder = services.ui.getExistingDirectory();
    if (folder.isEmpty()) return;
    const QString target = checkedPathInside(folder, name);
    if (QFile::exists(target) && !QFile::remove(target))
        throw AppException(QStringLiteral("Não foi possível substituir \"%1\".").arg(target));
    if (!QFile::copy(file, target))
        throw AppException(QStringLiteral("Não foi possível copiar o arquivo para \"%1\".").arg(target));
    services.ui.showFileSaved(target);
}

}  // namespace TxtUtils

namespace PdfUtils {

void exportar(const QString& file, const QString& name) { exportar(file, name, defaultShareServices()); }

void exportar(const QString& file, const QString& name, ShareServices& services)
{
    if (!escolherModo(file, name, services, QStringLiteral("Não foi possível solicitar o modo de compartilhamento.")))
        return;
    if (!services.urls.open(QUrl::fromLocalFile(file)))
        throw AppException(QStringLiteral("Nenhum aplicativo leitor de pdf instalado no aparelho."));
}

}  // namespace PdfUtils

namespace OpenUrlUtils {

void open(const QString& address) { open(address, defaultShareServices()); }

void open(const QString& address, ShareServices& services)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web addresses: a file or program address must not reach the system launcher.
    if (!url.isValid() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) || url.host().isEmpty())
        throw AppException(QStringLiteral("Endereço inválido: \"%1\".").arg(address));
    if (!services.urls.open(url)) throw AppException(QStringLiteral("Não foi possível abrir o endereço \"%1\".").arg(address));
}

}  // namespace OpenUrlUtils
