#include "shared/components/widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include "shared/utils/assets_path.h"

namespace AppIcons {
namespace {
void draw(QPainter& p, Kind kind, const QColor& c, qreal s)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(c, s / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal u = s / 24.0;
    auto pt = [u](qreal x, qreal y) { return QPointF(x * u, y * u); };
    switch (kind) {
    case Kind::back:
        p.drawLine(pt(20, 12), pt(5, 12));
        p.drawPolyline(QPolygonF({pt(11, 5.5), pt(4.5, 12), pt(11, 18.5)}));
        break;
    case Kind::add:
        p.drawLine(pt(12, 4.5), pt(12, 19.5));
        p.drawLine(pt(4.5, 12), pt(19.5, 12));
        break;
    case Kind::check:
        p.drawPolyline(QPolygonF({pt(4.5, 12.5), pt(9.5, 17.5), pt(19.5, 6.5)}));
        break;
    case Kind::remove: {
        p.drawLine(pt(4, 6.5), pt(20, 6.5));
        p.drawPolyline(QPolygonF({pt(9, 6.5), pt(9, 4), pt(15, 4), pt(15, 6.5)}));
        QPainterPath can;
        can.moveTo(pt(6, 6.5));
        can.lineTo(pt(7, 20));
        can.lineTo(pt(17, 20));
        can.lineTo(pt(18, 6.5));
        p.drawPath(can);
        p.drawLine(pt(10, 10), pt(10, 16.5));
        p.drawLine(pt(14, 10), pt(14, 16.5));
        break;
    }
    case Kind::search:
        p.drawEllipse(QRectF(pt(4, 4), pt(16, 16)));
        p.drawLine(pt(14.5, 14.5), pt(20, 20));
        break;
    case Kind::close:
        p.drawLine(pt(6, 6), pt(18, 18));
        p.drawLine(pt(18, 6), pt(6, 18));
        break;
    case Kind::warning: {
        QPainterPath tri;
        tri.moveTo(pt(12, 3));
        tri.lineTo(pt(22, 20.5));
        tri.lineTo(pt(2, 20.5));
        tri.closeSubpath();
        p.setBrush(c);
        p.drawPath(tri);
        p.setPen(QPen(Qt::white, s / 10.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(pt(12, 9), pt(12, 14));
        p.drawPoint(pt(12, 17.5));
        break;
    }
    case Kind::errorOutline:
        p.drawEllipse(QRectF(pt(3, 3), pt(21, 21)));
        p.drawLine(pt(12, 7.5), pt(12, 13));
        p.drawPoint(pt(12, 16.5));
        break;
    case Kind::history: {
        // A clock face opened on the left, with the arrow that turns it back.
        QPainterPath arc;
        arc.arcMoveTo(QRectF(pt(4, 3), pt(22, 21)), 200);
        arc.arcTo(QRectF(pt(4, 3), pt(22, 21)), 200, -320);
        p.drawPath(arc);
        p.drawPolyline(QPolygonF({pt(2, 10), pt(4.6, 14), pt(7.6, 10.6)}));
        p.drawPolyline(QPolygonF({pt(13, 7.5), pt(13, 12), pt(16, 14)}));
        break;
    }
    case Kind::checkCircle:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(pt(2, 2), pt(22, 22)));
        p.setPen(QPen(Qt::white, s / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({pt(7, 12.5), pt(10.5, 16), pt(17, 8.5)}));
        break;
    case Kind::pending:
        p.drawEllipse(QRectF(pt(3, 3), pt(21, 21)));
        p.drawPolyline(QPolygonF({pt(12, 7), pt(12, 12), pt(15.5, 14)}));
        break;
    case Kind::info:
        p.drawEllipse(QRectF(pt(3, 3), pt(21, 21)));
        p.drawLine(pt(12, 11), pt(12, 16.5));
        p.drawPoint(pt(12, 7.8));
        break;
    case Kind::empty: {
        // An open, empty box: the picture of an empty list.
        const QColor light = QColor(c.red(), c.green(), c.blue(), 60);
        p.setBrush(light);
        QPainterPath box;
        box.moveTo(pt(3, 10));
        box.lineTo(pt(12, 14));
        box.lineTo(pt(21, 10));
        box.lineTo(pt(21, 19));
        box.lineTo(pt(12, 23));
        box.lineTo(pt(3, 19));
        box.closeSubpath();
        p.drawPath(box);
        p.drawLine(pt(12, 14), pt(12, 23));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({pt(3, 10), pt(12, 6), pt(21, 10), pt(12, 14)}));
        p.setPen(QPen(c, s / 30.0, Qt::DotLine, Qt::RoundCap));
        p.drawLine(pt(8, 2), pt(9.5, 5));
        p.drawLine(pt(16, 2), pt(14.5, 5));
        p.drawLine(pt(12, 1), pt(12, 4.5));
        break;
    }
    case Kind::minus:
        p.drawLine(pt(4.5, 12), pt(19.5, 12));
        break;
    case Kind::eye:
    case Kind::eyeOff: {
        QPainterPath lid;
        lid.moveTo(pt(2, 12));
        lid.quadTo(pt(12, 2), pt(22, 12));
        lid.quadTo(pt(12, 22), pt(2, 12));
        p.drawPath(lid);
        p.drawEllipse(QRectF(pt(9, 9), pt(15, 15)));
        if (kind == Kind::eyeOff) p.drawLine(pt(4, 4), pt(20, 20));
        break;
    }
    }
}
}  // namespace

QPixmap pixmap(Kind kind, const QColor& color, int size, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    draw(p, kind, color, size);
    return pm;
}

QIcon icon(Kind kind, const QColor& color, int size)
{
    QIcon i;
    i.addPixmap(pixmap(kind, color, size, 1.0));
    i.addPixmap(pixmap(kind, color, size, 2.0));
    return i;
}

QIcon svg(const QString& asset, int size, const QColor& tint)
{
    QSvgRenderer renderer(AssetsPath::file(asset));
    if (!renderer.isValid()) return {};
    const QSize def = renderer.defaultSize();
    const int width = def.height() > 0 ? size * def.width() / def.height() : size;
    QIcon i;
    for (const qreal dpr : {1.0, 2.0}) {
        QPixmap pm(QSize(width, size) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, width, size));
        if (tint.isValid()) {
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(0, 0, width, size), tint);
        }
        p.end();
        i.addPixmap(pm);
    }
    return i;
}
}  // namespace AppIcons
