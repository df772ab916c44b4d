#pragma once

#include <optional>

#include <QByteArray>
#include <QtGlobal>
#include <QString>
#include <QStringList>

// ZIP archives made in and extracted to the temporary folder.
namespace ZipUtils {

// <temporary folder>/<name>.zip with one deflated entry per file, named by its base name.
QString create(const QString& name, const QStringList& files);

// <temporary folder>/<name>.zip holding each folder (by its base name) with everything under it;
// an empty archive when they hold nothing.
QString createWithDirectory(const QStringList& folders, const QString& name);

// Room an extraction may take, all entries together.
inline constexpr qint64 kLimiteExtracao = qint64(2) << 30;

// Streams every entry to the temporary folder and returns the files in entry order. Only plain
// file names are accepted: an absolute name, a ".." segment, a nested entry or a folder entry
// fails the whole extraction before anything is written; so do declared sizes above
// `limiteBytes` or above the free space of the disk. An entry that grows past the limit while it
// is read stops the extraction and what was written is removed.
QStringList extract(const QString& archive, qint64 limiteBytes = kLimiteExtracao);

// A ZIP archive held in memory with one deflated entry; no file is touched. The caller gives a
// plain entry name (no folder, no "..").
QByteArray createInMemory(const QString& entryName, const QByteArray& content);

// The content of the first entry of an archive held in memory, none when it has no entry.
// Throws when the bytes are no ZIP archive or the entry inflates past `limiteBytes`; only that
// entry is read.
std::optional<QByteArray> firstEntryInMemory(const QByteArray& archive, qint64 limiteBytes);

// Whether the bytes start like a ZIP archive (local file header or empty archive).
bool isZip(const QByteArray& bytes);

}  // namespace ZipUtils
