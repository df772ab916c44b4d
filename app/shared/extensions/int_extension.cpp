/*
 * Formats an ARGB number as colour text: 0xFF1A2B3C becomes "#1A2B3C".
 */
#include "shared/extensions/int_extension.h"

namespace IntExtension {

QString toColorHex(quint32 argb)
{
    const QString hex = QString::number(argb, 16).toUpper();
    return QLatin1Char('#') + hex.mid(2);
}

}  // namespace IntExtension
