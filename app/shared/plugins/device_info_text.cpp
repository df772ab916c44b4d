/*
 * Pure text and number rules that turn raw machine readings into the strings reported for a
 * device. The functions keep no changing state and do no input or output. deviceText() builds on
 * gigabytesText() and removerAcentos(); the others stand alone.
 */
#include "shared/plugins/device_info_text.h"

#include <QLocale>
#include <QRegularExpression>

namespace DeviceInfoText {

QString escolherSerial(const QString& primeiro, const QString& segundo)
{
    const QString a = primeiro.trimmed();
    return a.isEmpty() ? segundo.trimmed() : a;
}

qint64 megabytesFromKilobytes(std::optional<quint64> kilobytes)
{
    return kilobytes ? static_cast<qint64>(*kilobytes / 1024) : 0;
}

QString gigabytesText(qint64 megabytes)
{
    QString text = QString::number(double(megabytes) / 1024.0, 'f', QLocale::FloatingPointShortest);
    // The shortest form drops the fraction of whole numbers, so 16384 first gives "16".
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

QString valueOrNotFound(const std::optional<QString>& value, const QString& name)
{
    return value ? *value : name + QStringLiteral(" not found");
}

QString deviceText(const QString& boardManufacturer, const QString& boardProduct, const QString& processor,
                   qint64 megabytes)
{
    return removerAcentos(QStringLiteral("%1 %2 - %3 - %4 GB")
                              .arg(boardManufacturer, boardProduct, processor, gigabytesText(megabytes)));
}

QString versionText(quint32 ms, quint32 ls)
{
    // Each word packs two 16-bit numbers: 0x00110001 and 0x00090000 give "17.1.9".
    return QStringLiteral("%1.%2.%3").arg(ms >> 16).arg(ms & 0xffff).arg(ls >> 16);
}

QString threePartVersion(const QString& version)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*v?(\d+)(?:\.(\d+))?(?:\.(\d+))?)"));
    const QRegularExpressionMatch m = re.match(version);
    if (!m.hasMatch()) return {};
    // Converting to a number drops leading zeros: " v2.05-beta" becomes "2.5.0".
    auto part = [&](int i) { return m.captured(i).isEmpty() ? QStringLiteral("0") : QString::number(m.captured(i).toULongLong()); };
    return QStringLiteral("%1.%2.%3").arg(part(1), part(2), part(3));
}

QString removerAcentos(const QString& text)
{
    if (text.isNull()) return QString();
    // Decomposition splits "ç" into "c" and a combining mark, which the loop drops. The final
    // composition rejoins what was split without such a mark.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    return out.normalized(QString::NormalizationForm_C);
}

}  // namespace DeviceInfoText
