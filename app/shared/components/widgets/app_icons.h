#pragma once

#include <QColor>
#include <QIcon>

// The few line icons the toolkit draws itself, so every screen has the same crisp look at any
// scale without shipping an icon font.
namespace AppIcons {
enum class Kind { back, add, check, remove, search, close, warning, checkCircle, pending, info, empty, errorOutline, history };
QIcon icon(Kind kind, const QColor& color, int size = 24);
QPixmap pixmap(Kind kind, const QColor& color, int size, qreal dpr = 1.0);
}  // namespace AppIcons
