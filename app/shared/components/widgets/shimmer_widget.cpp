/*
 * Paints a rounded grey block whose light band is placed by fase_, which a looping animation
 * drives from 0 to 1. Each step stores the phase and asks for a repaint, and paintEvent turns it
 * into a gradient. The animation runs between the show and hide events, so a hidden placeholder
 * costs no repaints.
 */
#include "shared/components/widgets/shimmer_widget.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

ShimmerWidget::ShimmerWidget(QSize size, QWidget* parent) : QWidget(parent), size_(size), animacao_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("shimmer"));
    setFixedHeight(size.height());
    // qMin keeps the minimum from passing the maximum: a width of 200 may shrink to 60, while a
    // width of 40 stays at 40.
    setMinimumWidth(qMin(size.width(), 60));
    setMaximumWidth(size.width());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    animacao_->setStartValue(0.0);
    animacao_->setEndValue(1.0);
    animacao_->setDuration(1200);
    animacao_->setLoopCount(-1);
    connect(animacao_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fase_ = v.toDouble();
        update();
    });
}

void ShimmerWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    animacao_->start();
}

void ShimmerWidget::hideEvent(QHideEvent* event)
{
    animacao_->stop();
    QWidget::hideEvent(event);
}

void ShimmerWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0, 2, 0, -2);
    const double w = r.width();
    // The band starts and ends outside the block, so the jump at each loop is not seen. With w =
    // 100, phase 0 centres it at -30 (from -60 to 0) and phase 1 at 130 (from 100 to 160).
    const double centro = -0.3 * w + fase_ * 1.6 * w;
    QLinearGradient g(centro - 0.3 * w, 0, centro + 0.3 * w, 0);
    g.setColorAt(0.0, QColor(0xe0, 0xe0, 0xe0));
    g.setColorAt(0.5, QColor(0xf5, 0xf5, 0xf5));
    g.setColorAt(1.0, QColor(0xe0, 0xe0, 0xe0));
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);
    p.fillPath(path, QBrush(g));
}
