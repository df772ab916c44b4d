#pragma once

#include <QByteArray>
#include <QString>

namespace AssetFile {

// The bytes of an asset (path relative to the assets folder). A missing or unreadable file
// raises an AppException naming `descricao` and the full path.
QByteArray read(const QString& relative, const QString& descricao);

}  // namespace AssetFile
