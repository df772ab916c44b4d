#pragma once

#include <QString>

#include "fiskaro/src/nfe/enum_modelo.h"

// The four folder kinds of the fiscal XML export, each directly in the temporary folder.
enum class DirExportarXmlType { autorizados, denegados, cancelados, inutilizados };

namespace DirExportarXml {

// "DocumentosAutorizados", "DocumentosDenegados", "DocumentosCancelados", "DocumentosInutilizados".
QString nome(DirExportarXmlType tipo);
// The kind's folder path inside the temporary folder.
QString getBase(DirExportarXmlType tipo);
// Prepares the kind's folder empty: whatever stood there goes, a link as a link (its target is
// never entered), so no file of an earlier export is left. Returns its path.
QString createDirectory(DirExportarXmlType tipo);
// The model's sub-folder ("NFe", "NFCe"), made when missing; a link in its place is removed.
QString getDirectory(DirExportarXmlType tipo, fiskaro::EnumModelo modelo);

}  // namespace DirExportarXml
