#pragma once

#include <optional>

#include <QString>

#include "shared/plugins/share_plugin_response.h"

class QDomElement;
class SharePlugin;
struct ShareServices;

// Handing exported files to the user. The overloads without services use the process-wide ones.
namespace XmlUtils {
// Writes the element as "nota_fiscal_rejeitada.xml" in the temporary folder and shares it.
std::optional<SharePluginResponse> shareXML(const QDomElement& element);
std::optional<SharePluginResponse> shareXML(const QDomElement& element, SharePlugin& share);
}  // namespace XmlUtils

namespace TxtUtils {
// Asks the mode; a link is shown in the download dialog, a copy goes to a picked folder as `name`.
void exportar(const QString& file, const QString& name);
void exportar(const QString& file, const QString& name, ShareServices& services);
}  // namespace TxtUtils

namespace PdfUtils {
// Asks the mode; a link is shown in the download dialog, otherwise the PDF is opened in place.
void exportar(const QString& file, const QString& name);
void exportar(const QString& file, const QString& name, ShareServices& services);
}  // namespace PdfUtils

namespace OpenUrlUtils {
// Opens an http(s) address in the external browser; throws AppException when it cannot.
void open(const QString& address);
void open(const QString& address, ShareServices& services);
}  // namespace OpenUrlUtils
