#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

struct AwsStorageSettings;

namespace AwsS3 {

// "<folder>/<fileName>", or the file name alone without a folder.
QString objectKey(const QString& folder, const QString& fileName);

// Presigned-POST upload of `file` as <folder>/<fileName>. Returns the download link on 204,
// nullopt on any other answer or failure (written to the console, never thrown). Blocks.
std::optional<QString> uploadFile(const AwsStorageSettings& settings, const QString& folder, const QString& file,
                                  const QString& fileName, const QDateTime& nowUtc = QDateTime::currentDateTimeUtc());

}  // namespace AwsS3
