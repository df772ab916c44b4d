/*
 * Loads a whole asset file into memory, turning a missing file and a failed open into separate
 * user-facing errors.
 */
#include "shared/data_loader/asset_file.h"

#include <QDir>
#include <QFile>

#include "shared/exceptions/app_exception.h"
#include "shared/utils/assets_path.h"

namespace AssetFile {

QByteArray read(const QString& relative, const QString& descricao)
{
    const QString path = AssetsPath::file(relative);
    QFile file(path);
    // Checked before opening so that absence gets its own message; other open failures carry the
    // system's error text.
    if (!file.exists())
        throw AppException(QStringLiteral("Arquivo %1 não encontrado: %2").arg(descricao, QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Não foi possível ler o arquivo %1 (%2): %3")
                               .arg(descricao, QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

}  // namespace AssetFile
