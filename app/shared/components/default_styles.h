#pragma once

#include <QRgb>
#include <QString>

// The look every form shares, as values the widget toolkit applies: field labels, hint and error
// line limits, flat buttons and the toast.
namespace DefaultStyles {

inline constexpr int kFlatButtonMinWidth = 64;
inline constexpr int kFlatButtonHeight = 36;
inline constexpr int kHelperMaxLines = 5;
inline constexpr int kErrorMaxLines = 2;
inline constexpr QRgb kToastBackground = 0xFF424242;  // grey 800

// "* Nome" for a required field, "Nome" otherwise.
QString inputLabel(const QString& label, bool required);
// The first `maxLines` lines of the text.
QString limitLines(const QString& text, int maxLines);
inline QString helperText(const QString& text) { return limitLines(text, kHelperMaxLines); }
inline QString errorText(const QString& text) { return limitLines(text, kErrorMaxLines); }

}  // namespace DefaultStyles
