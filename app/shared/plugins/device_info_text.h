#pragma once

#include <optional>

#include <QString>

// The text rules of the device information, fed with raw values so every platform shares them.
namespace DeviceInfoText {

// The first non-empty (trimmed) answer, else the second (possibly empty).
QString escolherSerial(const QString& primeiro, const QString& segundo);

// Floor of the kilobytes in megabytes; 0 when the size could not be read.
qint64 megabytesFromKilobytes(std::optional<quint64> kilobytes);

// Megabytes / 1024 in its shortest exact decimal form, always with a fractional digit:
// 16384 -> "16.0", 7936 -> "7.75".
QString gigabytesText(qint64 megabytes);

// A value read from the machine description, or "<name> not found" when it is absent.
QString valueOrNotFound(const std::optional<QString>& value, const QString& name);

// "<board manufacturer> <board product> - <processor> - <gigabytes> GB", accents removed.
QString deviceText(const QString& boardManufacturer, const QString& boardProduct, const QString& processor,
                   qint64 megabytes);

// Major, minor and build of a file version (the fourth number is dropped): 17.1.9.0 -> "17.1.9".
QString versionText(quint32 fileVersionMS, quint32 fileVersionLS);

// The first three numbers of a version text, without pre-release or build parts; missing
// numbers count as 0. Empty when the text does not start with a number.
QString threePartVersion(const QString& version);

// Letters without their diacritics ("ç" -> "c"); the empty text for a null one.
QString removerAcentos(const QString& text);

}  // namespace DeviceInfoText
