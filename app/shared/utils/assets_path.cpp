#include "shared/utils/assets_path.h"

#include <QCoreApplication>
#include <QDir>

namespace AssetsPath {

QString dir()
{
    const QString overridden = qEnvironmentVariable("QUELVO_ASSETS_DIR");
    if (!overridden.isEmpty()) return QDir::cleanPath(overridden);
    // Without an application object there is no executable folder to ask; the working folder
    // is the best guess then.
    const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(base).filePath(QStringLiteral("assets"));
}

QString file(const QString& relative) { return QDir(dir()).filePath(relative); }

}  // namespace AssetsPath
