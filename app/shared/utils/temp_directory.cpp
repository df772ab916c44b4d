/*
 * Provides the working folder for temporary files, its clean-up by age, and the checks for placing
 * a new file inside a folder. checkedPathInside turns a bare name into a full path, and
 * writeNewFile then creates a file at such a path; the second does no name check of its own.
 */
#include "shared/utils/temp_directory.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "shared/exceptions/app_exception.h"
#include "shared/utils/arquivos_privados.h"

QString getCustomTemporaryDirectory()
{
    const QString path = QDir::currentPath() + QDir::separator() + QStringLiteral("temp") + QDir::separator();
    // Backups and downloaded databases pass through it.
    if (!ArquivosPrivados::criarPasta(path))
        throw AppException(QStringLiteral("Não foi possível obter o diretório temporário personalizado."));
    return path;
}

void deleteTempFilesExcess() { deleteTempFilesExcess(QDateTime::currentDateTime()); }

void deleteTempFilesExcess(const QDateTime& now)
{
    constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;
    QDirIterator it(getCustomTemporaryDirectory(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        // Integer division drops the part day: 29 days and 23 hours give 29, and the file stays.
        const qint64 days = info.lastModified().msecsTo(now) / msPerDay;
        if (days >= 30 && info.exists()) QFile::remove(info.filePath());
    }
}

QString checkedPathInside(const QString& folder, const QString& name)
{
    const bool plain = !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
                       !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                       !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
    if (!plain) throw AppException(QStringLiteral("Nome de arquivo inválido: \"%1\".").arg(name));
    // absolutePath drops a trailing separator, so both sides of the comparison below have the same
    // form.
    const QString dir = QDir(folder).absolutePath();
    const QString path = QDir(dir).filePath(name);
    if (QFileInfo(path).absolutePath() != dir)
        throw AppException(QStringLiteral("Nome de arquivo inválido: \"%1\".").arg(name));
    return path;
}

void writeNewFile(const QString& path, const QByteArray& bytes)
{
    // The result is not needed: if something still stands there, NewOnly makes the open fail.
    QFile::remove(path);
    QFile out(path);
    // flush brings errors of buffered bytes to light before the function returns.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush())
        throw AppException(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(path, out.errorString()));
}
