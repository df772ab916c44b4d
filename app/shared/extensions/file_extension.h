#pragma once

#include <optional>

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// File and folder helpers of the backup and restore-point housekeeping. Extensions are the text
// after the last point of the file name, point included (".db"), compared in any letter case.
// The file system's errors reach the caller as AppException with the file's path.

namespace FileExtension {
// Streams `origem` into `destino` (created or truncated); both are closed on return.
void copyFromOtherFile(const QString& destino, const QString& origem);
// Whole days (truncated) from the last modification to `agora`.
qint64 daysSinceLastModified(const QString& path, const QDateTime& agora = QDateTime::currentDateTime());
// After the last "/", up to the first "." ("copia.backup.zip" -> "copia"). Backslashes are not
// separators here.
QString nameWithoutExtension(const QString& path);
}  // namespace FileExtension

namespace ListFileExtension {
// Ties go to the earlier file; nothing for an empty list.
std::optional<QFileInfo> mostRecent(const QList<QFileInfo>& files);
std::optional<QFileInfo> biggest(const QList<QFileInfo>& files);
}  // namespace ListFileExtension

namespace FileSystemEntityExtension {
bool isOfExtension(const QString& path, const QString& extensao);
bool nameContains(const QString& path, const QString& texto);
}  // namespace FileSystemEntityExtension

namespace DirectoryExtension {
// The files (no folders, no links) under `pasta`, recursively. With extensions, grouped by
// extension in list order; with a name text, only names containing it. Empty when the folder
// does not exist.
QList<QFileInfo> buscarArquivos(const QString& pasta, const QStringList& extensoes = {}, const QString& nome = {});
}  // namespace DirectoryExtension
