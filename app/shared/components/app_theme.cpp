#include "shared/components/app_theme.h"

#include <QApplication>
#include <QPalette>

namespace AppTheme {
namespace {
QString hex(QRgb c) { return QColor::fromRgba(c).name(QColor::HexRgb); }
QString rgba(QRgb c, int alpha)
{
    const QColor q = QColor::fromRgba(c);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(alpha);
}
}  // namespace

QString styleSheet(const CustomizacaoApp& c)
{
    return QStringLiteral(
               "QWidget#rootView, QWidget[page=\"true\"] { background: %1; }"
               "QWidget { color: %2; font-size: 14px; }"
               "QLineEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox {"
               "  background: white; border: 1px solid #757575; border-radius: 6px; padding: 6px 8px; min-height: 24px; }"
               "QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 2px solid %3; }"
               "QLineEdit:disabled { border: 1.5px solid #BDBDBD; color: #9E9E9E; }"
               "QPushButton { background: %3; color: %4; border: none; border-radius: 8px; padding: 10px 18px; "
               "  font-weight: 500; min-height: 24px; }"
               "QPushButton:hover { background: %5; }"
               "QPushButton:disabled { background: #BDBDBD; color: #F5F5F5; }"
               "QDialog { background: white; border-radius: 16px; }"
               "QToolTip { color: white; background: rgba(0,0,0,222); border: none; padding: 6px; }")
        .arg(hex(kBackground), hex(c.fontColor), hex(c.primaryColor), hex(c.fontInPrimaryColor),
             rgba(c.primaryColor, 220));
}

void apply(const CustomizacaoApp& c)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    QPalette p = app->palette();
    p.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    p.setColor(QPalette::Highlight, QColor::fromRgba(c.primaryColor));
    p.setColor(QPalette::HighlightedText, QColor::fromRgba(c.fontInPrimaryColor));
    p.setColor(QPalette::WindowText, QColor::fromRgba(c.fontColor));
    p.setColor(QPalette::Text, QColor::fromRgba(c.fontColor));
    app->setPalette(p);
    app->setStyleSheet(styleSheet(c));
    app->setApplicationDisplayName(c.appName);
}

}  // namespace AppTheme
