#pragma once

#include <QWidget>

class QPainter;

// A row subtitle of the report lists: a small grey icon (12 px), 4 px, the text in small type
// on one line cut with an ellipsis. Hidden, it takes no space. Lists that paint their rows draw
// the same line with `paint`.
class SubtitleListTileWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 12;
    static constexpr int kGap = 4;

    SubtitleListTileWidget(const QString& icon, const QString& text, bool visible = true, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Draws the line in `rect`, left aligned, in the painter's font and pen.
    static void paint(QPainter& painter, const QRect& rect, const QString& icon, const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    QString text_;
};
