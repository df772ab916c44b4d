#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/plugins/share_plugin_response.h"

class QDomElement;
class SharePlugin;
struct ShareServices;

// Handing exported files to the user, awaited on the UI thread: the questions are modal layers and
// the upload runs on a worker. The overloads without services use the process-wide ones.
namespace XmlUtils {
// Writes the element as "nota_fiscal_rejeitada.xml" in the temporary folder and shares it.
QCoro::Task<std::optional<SharePluginResponse>> shareXML(const QDomElement& element);
QCoro::Task<std::optional<SharePluginResponse>> shareXML(const QDomElement& element, SharePlugin& share);
}  // namespace XmlUtils

namespace TxtUtils {
// Asks the mode; a link is shown in the download dialog, a copy goes to a picked folder as `name`.
QCoro::Task<void> exportar(QString file, QString name);
QCoro::Task<void> exportar(QString file, QString name, ShareServices& services);
}  // namespace TxtUtils

namespace PdfUtils {
// Asks the mode; a link is shown in the download dialog, otherwise the PDF is opened in place.
QCoro::Task<void> exportar(QString file, QString name);
QCoro::Task<void> exportar(QString file, QString name, ShareServices& services);
// Opens the PDF with the system's viewer; with none, offers "Salvar como" and then says where the
// file is (a copy of it named `name` in the temporary folder when not saved elsewhere).
QCoro::Task<void> abrir(QString file, QString name, ShareServices& services);
}  // namespace PdfUtils

namespace OpenUrlUtils {
// Opens an http(s) address in the external browser; throws AppException when it cannot.
void open(const QString& address);
void open(const QString& address, ShareServices& services);
}  // namespace OpenUrlUtils
