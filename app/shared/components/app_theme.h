#pragma once

#include <QColor>
#include <QString>

#include "shared/classes/customizacao_app.h"

// The look of the whole application, from the customisation's colours: one style sheet for
// every screen, with touch-friendly sizes. Widgets pick their variant through dynamic
// properties ("buttonStyle", "variant") so a new customisation re-themes them at once.
namespace AppTheme {
inline constexpr QRgb kBackground = 0xFFF0F1F5;
QString styleSheet(const CustomizacaoApp& c);
void apply(const CustomizacaoApp& c);
// The customisation last applied (the default one before any).
const CustomizacaoApp& current();
QColor primary();
QColor secondary();
QColor font();
// Re-reads the style of a widget after one of its style properties changed.
void repolish(class QWidget* widget);
}  // namespace AppTheme
