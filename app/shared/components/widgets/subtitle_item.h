#pragma once

#include <QWidget>

class QLabel;
class QPainter;

// One line of an optional icon and a text, aligned left, centred or right. The icon is named as
// in the application's icon font ("calendar_today", "person"); an empty name shows none. Lists
// that draw their rows themselves paint the same line with `paint`.
class SubtitleItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 6;

    SubtitleItem(const QString& icon, const QString& text, Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

    QString text() const;
    const QString& icon() const { return icon_; }
    QLabel* label() const { return label_; }

    // Draws the line inside `rect` (vertically centred) in the painter's font and pen, the icon
    // in `iconColor`, the text elided at the right; returns the height it takes.
    static int paint(QPainter& painter, const QRect& rect, const QString& icon, const QString& text, Qt::Alignment alignment,
                     const QColor& iconColor);

private:
    QString icon_;
    QLabel* label_;
};
