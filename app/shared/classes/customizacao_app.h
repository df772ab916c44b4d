#pragma once

#include <QRgb>
#include <QString>

// The application's name and five colours (ARGB) that theme every screen.
struct CustomizacaoApp {
    QString appName;
    QRgb primaryColor;
    QRgb secondaryColor;
    QRgb fontColor;
    QRgb fontInPrimaryColor;
    QRgb fontInSecondaryColor;

    static CustomizacaoApp padrao()
    {
        return {QStringLiteral("Tarmelo"), 0xFF5645AC, 0xFF2F294E, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF};
    }
    bool operator==(const CustomizacaoApp&) const = default;
};
