#pragma once

#include <array>
#include <optional>

#include <QColor>
#include <QWidget>

// Diagonal ribbons across the corners of the window ("OFFLINE", "NFC-e HOM"). Transparent to
// the mouse: it only paints over what lies below.
class BannerWidget : public QWidget {
    Q_OBJECT
public:
    enum Corner { topLeft, topRight, bottomLeft, bottomRight };
    explicit BannerWidget(QWidget* parent = nullptr);
    void setDefaultColor(QColor c);
    void setCorner(Corner corner, std::optional<QString> message, std::optional<QColor> color = std::nullopt);
    std::optional<QString> message(Corner corner) const { return corners_[corner].message; }
    QColor colorOf(Corner corner) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Ribbon {
        std::optional<QString> message;
        std::optional<QColor> color;
    };
    std::array<Ribbon, 4> corners_;
    QColor default_{0xB7, 0x1C, 0x1C, 0xA0};
};
