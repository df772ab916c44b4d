#pragma once

#include <QString>

namespace IntExtension {

// An 8-digit ARGB colour as "#RRGGBB": upper-case hexadecimal without its first two digits.
QString toColorHex(quint32 argb);

}  // namespace IntExtension
