#pragma once

#include <QLayout>
#include <QPushButton>

// The chip every filter shares: highlighted in the customisation's secondary colour with its
// font colour on it, plain on #F0F1F5 with the font colour. A checkable chip shows a tick while
// checked.
class FiltroChip : public QPushButton {
    Q_OBJECT
public:
    explicit FiltroChip(const QString& label, const QString& tooltip = QString(), QWidget* parent = nullptr);
    void setHighlighted(bool on);
    bool highlighted() const { return highlighted_; }
    const QString& label() const { return label_; }
    // The colours it is drawn with now: background, then label.
    QColor background() const;
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    QString label_;
    bool highlighted_ = false;
};

// Lays its items out left to right, wrapping to a new row when one is full.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
};

// A row of chips that wraps.
QWidget* chipRow(const QList<FiltroChip*>& chips);
