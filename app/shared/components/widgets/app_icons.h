#pragma once

#include <QColor>
#include <QIcon>

// The few line icons the toolkit draws itself, so every screen has the same crisp look at any
// scale without shipping an icon font.
namespace AppIcons {
// `remove` is the bin; `minus` the "−" of a decrease button.
enum class Kind { back, add, check, remove, search, close, warning, checkCircle, pending, info, empty, minus, eye, eyeOff, errorOutline, history };
QIcon icon(Kind kind, const QColor& color, int size = 24);
QPixmap pixmap(Kind kind, const QColor& color, int size, qreal dpr = 1.0);
// An SVG asset (path relative to the assets folder) drawn at `size` px high; tinted with
// `tint` when it is valid, else in the picture's own colours. Empty when the file is missing.
QIcon svg(const QString& asset, int size, const QColor& tint = QColor());
}  // namespace AppIcons
