/*
 * Paints up to four slanted text bands, one per corner slot. The setters only store state and
 * request a repaint; paintEvent then reads the slots and resolves each colour.
 */
#include "shared/components/banner_widget.h"

#include <QPainter>

BannerWidget::BannerWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("banner"));
}

void BannerWidget::setDefaultColor(QColor c)
{
    default_ = c;
    update();
}

// Replaces both values of the slot: without a message the ribbon disappears, and without a colour
// it follows the default one, even if that changes later.
void BannerWidget::setCorner(Corner corner, std::optional<QString> message, std::optional<QColor> color)
{
    corners_[corner] = {std::move(message), color};
    update();
}

QColor BannerWidget::colorOf(Corner corner) const { return corners_[corner].color.value_or(default_); }

void BannerWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(10);
    font.setWeight(QFont::Black);
    p.setFont(font);
    constexpr int band = 20;
    constexpr int inset = 40;  // distance of the band's centre from the corner
    for (int c = 0; c < 4; ++c) {
        if (!corners_[c].message) continue;
        const bool right = c == topRight || c == bottomRight;
        const bool bottom = c == bottomLeft || c == bottomRight;
        p.save();
        const double d = 34;  // distance of the band centre from each edge
        p.translate(right ? width() - d : d, bottom ? height() - d : d);
        p.rotate((right != bottom) ? 45 : -45);
        // The band is 160 px long. Along the slant, its centre is 34 * 1.41 = about 48 px from
        // either edge, so 80 px each way overshoots both and the widget clips the ends.
        const QRect r(-inset * 2, -band / 2, inset * 4, band);
        p.fillRect(r, colorOf(static_cast<Corner>(c)));
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, *corners_[c].message);
        p.restore();
    }
}
