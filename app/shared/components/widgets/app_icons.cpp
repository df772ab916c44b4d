/*
 * Turns a kind, a glyph name or an SVG path into a QIcon whose engine paints at the size, pixel
 * ratio and mode asked for. A kind leads to its font name, the name to a code point, and the glyph
 * engine draws that character, or strokes on a 24-unit grid when no font was found. The font is
 * looked for once and the answer is kept for the whole run. SVG icons have an engine of their own
 * that reads the asset at each paint. The label helpers render once, for the label's present pixel
 * ratio, and leave the icon's name in a property.
 */
#include "shared/components/widgets/app_icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include "shared/utils/assets_path.h"

namespace AppIcons {
namespace {
// Draws from the origin in a square of side `s`. It changes the pen, brush and hints without
// putting them back, so the caller saves the painter, moves it to the icon's corner and restores
// it afterwards.
void draw(QPainter& p, Kind kind, const QColor& c, qreal s)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Two units of the 24-unit grid: 2 px at side 24, 4 px at side 48. The round cap also makes
    // drawPoint leave a round dot.
    QPen pen(c, s / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // At side 48 `u` is 2, so pt(12, 4.5) lands on (24, 9).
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
        // The second point is the bottom right corner, not a size: a circle of radius 6 round (10,
        // 10). The handle starts about 6.4 units from that centre, so its stroke joins the ring's.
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
        // The triangle is filled and outlined in the icon's colour before the pen turns white for
        // the mark on top of it.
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
        // Without arcMoveTo, arcTo would add a line from (0, 0). Angles grow counter-clockwise, so
        // -320 runs clockwise from 200 degrees and leaves a gap of 40 degrees at the lower left,
        // from 200 to 240.
        arc.arcMoveTo(QRectF(pt(4, 3), pt(22, 21)), 200);
        arc.arcTo(QRectF(pt(4, 3), pt(22, 21)), 200, -320);
        p.drawPath(arc);
        p.drawPolyline(QPolygonF({pt(2, 10), pt(4.6, 14), pt(7.6, 10.6)}));
        p.drawPolyline(QPolygonF({pt(13, 7.5), pt(13, 12), pt(16, 14)}));
        break;
    }
    case Kind::checkCircle:
        // With no pen the disc is exactly 20 units wide; a stroke would add to it.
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
        // Only the fill is light: its alpha is 60 whatever alpha `c` has, while the pen keeps `c`
        // itself for the edges.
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
        // The control points at y 2 and 22 pull each curve half way, so the lids reach y 7 and 17
        // and the iris, from 9 to 15, fits between them.
        lid.moveTo(pt(2, 12));
        lid.quadTo(pt(12, 2), pt(22, 12));
        lid.quadTo(pt(12, 22), pt(2, 12));
        p.drawPath(lid);
        p.drawEllipse(QRectF(pt(9, 9), pt(15, 15)));
        if (kind == Kind::eyeOff) p.drawLine(pt(4, 4), pt(20, 20));
        break;
    }
    // The glyph engine asks hasDrawing() first and does not come here. A kind placed before
    // `history` in the enum needs a case above, or it would come out blank without the font.
    default:
        // Drawn only from the font.
        break;
    }
}
}  // namespace

namespace {
// One row of the table behind codepoint(). The table also has names without a kind, such as
// "receipt" and "block": codepoint() finds them, named() does not.
struct Glyph {
    const char* name;
    char32_t code;
};

// Code points of the font shipped by Debian's fonts-material-design-icons-iconfont.
constexpr Glyph kGlyphs[] = {
    {"arrow_back", 0xe5c4},     {"add", 0xe145},          {"check", 0xe5ca},          {"delete", 0xe872},
    {"search", 0xe8b6},         {"close", 0xe5cd},        {"warning", 0xe002},        {"check_circle", 0xe86c},
    {"schedule", 0xe8b5},       {"info", 0xe88e},         {"inbox", 0xe156},          {"remove", 0xe15b},
    {"visibility", 0xe8f4},     {"visibility_off", 0xe8f5}, {"error_outline", 0xe001}, {"history", 0xe889},
    {"folder_open", 0xe2c8},    {"cloud_download", 0xe2c0}, {"content_paste", 0xe14f}, {"backup", 0xe864},
    {"refresh", 0xe5d5},        {"logout", 0xe9ba},       {"point_of_sale", 0xf17e},  {"table_restaurant", 0xeac6},
    {"delivery_dining", 0xea72}, {"inventory_2", 0xe1a1}, {"sell", 0xf05b},           {"people", 0xe7fb},
    {"assessment", 0xe85c},     {"settings", 0xe8b8},     {"notifications", 0xe7f4},  {"error", 0xe000},
    {"storage", 0xe1db},
    {"storefront", 0xea12},     {"person", 0xe7fd},       {"room_service", 0xeb49},   {"credit_card", 0xe870},
    {"payments", 0xef63},       {"pix", 0xeaa3},          {"lunch_dining", 0xea61},   {"restaurant", 0xe56c},
    {"content_copy", 0xe14d},   {"add_circle_outline", 0xe148}, {"filter_list", 0xe152},
    {"calendar_today", 0xe935}, {"notes", 0xe26c},        {"attach_money", 0xe227},   {"receipt", 0xe8b0},
    {"email", 0xe0be},
    {"archive", 0xe149},        {"unarchive", 0xe169},    {"send", 0xe163},           {"more_vert", 0xe5d4},
    {"edit", 0xe3c9},           {"highlight_off", 0xe888}, {"print", 0xe8ad},         {"share", 0xe80d},
    {"description", 0xe873},    {"local_shipping", 0xe558}, {"block", 0xe14b},
    {"open_in_new", 0xe89e},
};

// Two names cross over: Kind::remove is the font's "delete", while the font's "remove" is
// Kind::minus. The switch has no default, so a compiler that checks enum switches can report a
// forgotten kind, which would get an empty name and code point 0.
const char* glyphName(Kind kind)
{
    switch (kind) {
    case Kind::back: return "arrow_back";
    case Kind::add: return "add";
    case Kind::check: return "check";
    case Kind::remove: return "delete";
    case Kind::search: return "search";
    case Kind::close: return "close";
    case Kind::warning: return "warning";
    case Kind::checkCircle: return "check_circle";
    case Kind::pending: return "schedule";
    case Kind::info: return "info";
    case Kind::empty: return "inbox";
    case Kind::minus: return "remove";
    case Kind::eye: return "visibility";
    case Kind::eyeOff: return "visibility_off";
    case Kind::errorOutline: return "error_outline";
    case Kind::history: return "history";
    case Kind::folderOpen: return "folder_open";
    case Kind::cloudDownload: return "cloud_download";
    case Kind::contentPaste: return "content_paste";
    case Kind::backup: return "backup";
    case Kind::refresh: return "refresh";
    case Kind::logout: return "logout";
    case Kind::pointOfSale: return "point_of_sale";
    case Kind::tableRestaurant: return "table_restaurant";
    case Kind::deliveryDining: return "delivery_dining";
    case Kind::inventory: return "inventory_2";
    case Kind::sell: return "sell";
    case Kind::people: return "people";
    case Kind::assessment: return "assessment";
    case Kind::settings: return "settings";
    case Kind::notifications: return "notifications";
    case Kind::error: return "error";
    case Kind::storage: return "storage";
    case Kind::storefront: return "storefront";
    case Kind::person: return "person";
    case Kind::roomService: return "room_service";
    case Kind::creditCard: return "credit_card";
    case Kind::payments: return "payments";
    case Kind::pix: return "pix";
    case Kind::lunchDining: return "lunch_dining";
    case Kind::restaurant: return "restaurant";
    case Kind::contentCopy: return "content_copy";
    case Kind::addCircle: return "add_circle_outline";
    case Kind::filter: return "filter_list";
    case Kind::email: return "email";
    case Kind::archive: return "archive";
    case Kind::unarchive: return "unarchive";
    case Kind::send: return "send";
    case Kind::moreVert: return "more_vert";
    case Kind::edit: return "edit";
    case Kind::highlightOff: return "highlight_off";
    case Kind::print: return "print";
    case Kind::share: return "share";
    case Kind::description: return "description";
    case Kind::localShipping: return "local_shipping";
    }
    return "";
}

// The kinds drawn by hand when the font is missing.
bool hasDrawing(Kind kind) { return kind <= Kind::history; }

QString loadFont()
{
    const QString family = QStringLiteral("Material Icons");
    // A font already installed is used as it is, and no file is loaded.
    if (QFontDatabase::families().contains(family)) return family;
    // Shipped beside the application first (Windows), then where Debian puts it.
    const QString candidates[] = {
        AssetsPath::file(QStringLiteral("fonts/MaterialIcons-Regular.ttf")),
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
    };
    for (const QString& path : candidates) {
        if (!QFile::exists(path)) continue;
        // A file that cannot be loaded gives id -1 and no families, so the loop moves on to the
        // next candidate. The family name comes from the file, not from the constant above.
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) return families.first();
    }
    // The empty family is what makes the engine fall back to the hand-drawn shapes.
    return {};
}

QFont glyphFont(const QString& family, qreal pixelSize)
{
    QFont f(family);
    // Qt rejects a pixel size of 0 or less, which an empty rectangle would otherwise lead to.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without this, a character the icon font lacks could be taken from another font and show as
    // an unrelated sign.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// Holds just the kind and the colour and works out the rest at paint time, so one icon serves
// different sizes and screens.
class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(Kind kind, QColor color) : kind_(kind), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The icon takes the largest square that fits, centred: in a 40 by 24 rectangle the side
        // is 24 and the square starts 8 from the left.
        const int side = qMin(rect.width(), rect.height());
        const QRectF box(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side, side);
        QColor c = color_;
        // Scales the colour's own alpha, so a half-clear colour goes from 0.5 to 0.19.
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.38);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        const QString family = fontFamily();
        if (!family.isEmpty()) {
            const QFont f = glyphFont(family, side);
            const QFontMetricsF m(f);
            const char32_t code = codepoint(name(kind_));
            const QString text = QString::fromUcs4(&code, 1);
            const qreal x = box.x() + (side - m.horizontalAdvance(text)) / 2.0;
            // drawText wants the baseline, so the line's height is centred and the ascent added:
            // side 24, ascent 22 and descent 6 give -2 + 22, a baseline 20 below the top of the
            // square.
            const qreal y = box.y() + (side - (m.ascent() + m.descent())) / 2.0 + m.ascent();
            painter->setFont(f);
            painter->setPen(c);
            painter->drawText(QPointF(x, y), text);
        } else if (hasDrawing(kind_)) {
            // draw() works from the origin, hence the shift; the restore below undoes it together
            // with the pen and the hints.
            painter->translate(box.topLeft());
            draw(*painter, kind_, c, side);
        }
        painter->restore();
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // `size` is in device pixels, as QIcon asks for it.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size);
        pm.setDevicePixelRatio(scale);
        // A new pixmap has undefined pixels, so it is cleared before anything is drawn on it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // Once the ratio is set the painter counts in logical units: a pixmap of 48 pixels at
        // scale 2 is painted through a 24 by 24 rectangle.
        paint(&p, QRect(QPoint(), (QSizeF(size) / scale).toSize()), mode, state);
        return pm;
    }
    QString key() const override { return QStringLiteral("material"); }
    QString iconName() override { return QLatin1String(namePrefix) + name(kind_); }
    // Stays false even for a kind that can be neither typeset nor drawn; named() tests for that
    // before it makes an icon.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new GlyphEngine(kind_, color_); }

private:
    Kind kind_;
    QColor color_;
};
}  // namespace

QString fontFamily()
{
    // The static runs loadFont() once. A failed search is kept too, so a font installed later is
    // seen only after a restart. The application object must exist by the first call, as Qt's font
    // database needs it.
    static const QString family = loadFont();
    return family;
}

QString name(Kind kind) { return QString::fromLatin1(glyphName(kind)); }

char32_t codepoint(const QString& glyph)
{
    for (const Glyph& g : kGlyphs)
        if (glyph == QLatin1String(g.name)) return g.code;
    return 0;
}

// The size is left to whoever paints the icon or asks it for a pixmap. The QIcon takes ownership
// of the engine.
QIcon icon(Kind kind, const QColor& color, int) { return QIcon(new GlyphEngine(kind, color)); }

QIcon named(const QString& glyph, const QColor& color)
{
    // Walks the enum by number up to its last member; a kind added after `localShipping` must
    // become the new bound, or its name would not be found.
    for (int k = 0; k <= static_cast<int>(Kind::localShipping); ++k) {
        const auto kind = static_cast<Kind>(k);
        if (glyph != QLatin1String(glyphName(kind))) continue;
        if (fontFamily().isEmpty() && !hasDrawing(kind)) return {};
        return icon(kind, color);
    }
    return {};
}

QPixmap pixmap(Kind kind, const QColor& color, int size, qreal dpr)
{
    // QIcon takes the size in logical pixels: 24 at ratio 2 makes a pixmap of 48 device pixels.
    return icon(kind, color).pixmap(QSize(size, size), dpr);
}

void setOn(QLabel* label, Kind kind, const QColor& color, int size)
{
    // The picture is fixed at the ratio the label has now, so a label moved to a screen with
    // another ratio needs a new call.
    label->setPixmap(pixmap(kind, color, size, label->devicePixelRatioF()));
    // A pixmap carries no icon name, so the label keeps it. setSvgOn() writes the same property,
    // which therefore tells the latest icon of either sort.
    label->setProperty("appIcon", name(kind));
}

namespace {
// An SVG asset drawn at the size and pixel ratio it is shown at.
class SvgEngine : public QIconEngine {
public:
    SvgEngine(QString asset, QColor tint) : asset_(std::move(asset)), tint_(std::move(tint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QSvgRenderer renderer(AssetsPath::file(asset_));
        if (!renderer.isValid()) return;
        const QSizeF def = renderer.defaultSize();
        // Keeps the picture's proportions: a 100 by 50 picture in a 24 by 24 rectangle becomes 24
        // by 12, placed 6 down. A picture without a size of its own fills the rectangle.
        QSizeF size = def.isEmpty() ? QSizeF(rect.size()) : def.scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF box(rect.x() + (rect.width() - size.width()) / 2.0, rect.y() + (rect.height() - size.height()) / 2.0,
                         size.width(), size.height());
        if (!tint_.isValid() && mode != QIcon::Disabled) {
            renderer.render(painter, box);
            return;
        }
        // Tinted: drawn alone first, then coloured where the picture has ink.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The layer is counted in device pixels but drawn on in logical units: a box of 24 at
        // ratio 2 gets 48 pixels, so the picture stays sharp.
        QImage layer((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(), box.size()));
        if (tint_.isValid()) {
            // SourceIn keeps the alpha already in the layer and replaces the colour with the tint.
            // Done straight on the target painter it would also recolour what lies under the icon.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(QPointF(), box.size()), tint_);
        }
        // The painter must let go of the layer before the layer is drawn elsewhere.
        p.end();
        painter->save();
        // Fading the finished layer as a whole keeps overlapping shapes from showing through each
        // other.
        if (mode == QIcon::Disabled) painter->setOpacity(0.38);
        painter->drawImage(box.topLeft(), layer);
        painter->restore();
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QSvgRenderer renderer(AssetsPath::file(asset_));
        const QSize def = renderer.defaultSize();
        // A 100 by 50 picture asked for at 48 by 48 answers 48 by 24, so scaledPixmap() makes a
        // pixmap without clear bands.
        return def.isEmpty() ? size : def.scaled(size, Qt::KeepAspectRatio);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // `size` is in device pixels, as QIcon asks for it.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QSize actual = actualSize(size, mode, state);
        QPixmap pm(actual);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), (QSizeF(actual) / scale).toSize()), mode, state);
        return pm;
    }
    QString key() const override { return QStringLiteral("appSvg"); }
    QString iconName() override { return QStringLiteral("svg:") + asset_; }
    // Looks only for the file; svg() is stricter and parses it before making an engine.
    bool isNull() override { return !QFile::exists(AssetsPath::file(asset_)); }
    QIconEngine* clone() const override { return new SvgEngine(asset_, tint_); }

private:
    QString asset_;
    QColor tint_;
};
}  // namespace

QIcon svg(const QString& asset, int, const QColor& tint)
{
    // A file that is missing or does not parse gives a null icon, which callers can test with
    // isNull().
    if (!QSvgRenderer(AssetsPath::file(asset)).isValid()) return {};
    return QIcon(new SvgEngine(asset, tint));
}

void setSvgOn(QLabel* label, const QString& asset, int height)
{
    const QIcon i = svg(asset, height);
    QSvgRenderer renderer(AssetsPath::file(asset));
    const QSize def = renderer.defaultSize();
    // Multiplies before dividing, to lose less in whole numbers: a 120 by 40 picture at height 30
    // is 30 * 120 / 40 = 90 wide. With no usable size the picture gets a square.
    const int width = def.height() > 0 ? height * def.width() / def.height() : height;
    // For an asset that cannot be read `i` is null, and its null pixmap leaves the label without a
    // picture.
    label->setPixmap(i.pixmap(QSize(width, height), label->devicePixelRatioF()));
    label->setProperty("appIcon", QString(QStringLiteral("svg:") + asset));
}
}  // namespace AppIcons
