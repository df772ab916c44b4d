/*
 * Turns a list of files into one uploaded object and its link. shareFiles takes a single file as
 * it is or zips several, names the object with generateFilename and hands it to upload, which
 * reads the settings and the customer number anew each time.
 */
#include "shared/aws/aws_shared.h"

#include <cstdio>

#include "shared/aws/aws_s3.h"
#include "shared/aws/aws_settings.h"
#include "shared/utils/uuid_generator.h"
#include "shared/utils/zip_utils.h"

AwsShared::AwsShared(IAwsStorageSettings& settings, IdClienteSource idCliente)
    : settings_(settings), idCliente_(std::move(idCliente))
{
}

std::optional<QString> AwsShared::shareFiles(const QStringList& files, const QString& documentName)
{
    if (files.isEmpty()) return std::nullopt;
    QString file;
    // A failed archive ends as nullopt, the same result the caller gets from a failed upload.
    try {
        file = files.size() == 1 ? files.first() : ZipUtils::create(documentName, files);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Failed to upload to AWS, with exception: %s\n", e.what());
        return std::nullopt;
    }
    return upload(file, generateFilename(file, documentName));
}

std::optional<QString> AwsShared::upload(const QString& file, const QString& fileName)
{
    // Without a source or a number the folder is empty, and the object is stored under its file
    // name alone.
    const std::optional<qint64> id = idCliente_ ? idCliente_() : std::nullopt;
    return AwsS3::uploadFile(settings_.storage(), id ? QString::number(*id) : QString(), file, fileName);
}

QString AwsShared::generateFilename(const QString& localPath, const QString& documentName)
{
    const qsizetype dot = localPath.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? localPath.mid(dot + 1) : localPath;
    QString base = documentName;
    if (!extension.isEmpty()) base.remove(extension);
    base.replace(QLatin1Char(' '), QLatin1Char('_'));
    // The object name must not carry a folder of its own.
    base.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // The UUID keeps two shares of the same document from overwriting each other. "Nota 12" with a
    // local file ending in ".pdf" becomes "Nota_12.<uuid>.pdf".
    return QStringLiteral("%1.%2.%3").arg(base, UuidGenerator::v1(), extension);
}
