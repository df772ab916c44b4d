#pragma once

#include <QColor>
#include <QString>

#include "modules/app_config/customizacao_app.h"

// The look of the whole application, from the customisation's colours.
namespace AppTheme {
inline constexpr QRgb kBackground = 0xFFF0F1F5;
QString styleSheet(const CustomizacaoApp& c);
void apply(const CustomizacaoApp& c);
}  // namespace AppTheme
