#pragma once

#include <QString>

class QDateTime;

// "<working directory>/temp/": every file handed to the user is made there first. Created on
// demand; throws AppException when it cannot be made.
QString getCustomTemporaryDirectory();

// Deletes the files of the temporary folder (sub-folders included, links not followed) that
// are 30 or more whole days old at `now`. A file that cannot be deleted is left alone.
void deleteTempFilesExcess();
void deleteTempFilesExcess(const QDateTime& now);

// Writes `bytes` as a new file at `path`: whatever stood there (a link too) is removed first and
// the file is created exclusively, so the write never lands outside through a planted link.
void writeNewFile(const QString& path, const QByteArray& bytes);

// `name` reduced to a file name that stays inside `folder`: no separators, no "." or "..";
// throws AppException otherwise. Returns the full path.
QString checkedPathInside(const QString& folder, const QString& name);
