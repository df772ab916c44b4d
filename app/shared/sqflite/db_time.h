#pragma once

#include <optional>

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// Times are stored as local ISO-8601 text without zone: "yyyy-MM-ddTHH:mm:ss.zzz".
namespace DbTime {

QString toText(const QDateTime& time);
QString nowText();
// Reads the stored form, also SQLite's "yyyy-MM-dd HH:MM:SS" and fractions of 1 to 6 digits.
// An empty or unreadable text gives an absent time.
std::optional<QDateTime> parse(QStringView text);
// The same from stored UTF-8 bytes; the stored form is read without building a text first.
std::optional<QDateTime> parseUtf8(QByteArrayView text);
std::optional<QDateTime> fromVariant(const QVariant& value);
QVariant toVariant(const std::optional<QDateTime>& time);

}  // namespace DbTime
