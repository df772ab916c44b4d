/*
 * Shows one picture under a movable crop frame and cuts the framed part out as PNG bytes. The
 * frame is held in picture pixels and is mapped to widget coordinates only for painting and hit
 * tests, so resizing the widget does not change what will be cut. Mouse and keyboard edits build a
 * candidate rectangle, pass it through fitted() and announce the result through onMoved. Status
 * runs from loading to ready, or back to nothing when decoding fails, and drags, keys and crops
 * start only while it is ready.
 */
#include "shared/components/camera/crop_view.h"

#include <QBuffer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "shared/components/camera/crop_image_codec.h"

// view_ is a QPointer: it turns null when the view is destroyed, and the forwarding calls below
// then do nothing.
void CropController::attach(CropView* view) { view_ = view; }
void CropController::crop()
{
    if (view_) view_->crop(false);
}
void CropController::cropCircle()
{
    if (view_) view_->crop(true);
}
void CropController::setAspectRatio(std::optional<double> ratio)
{
    if (view_) view_->setAspectRatio(ratio);
}
void CropController::setCircle(bool circle)
{
    if (view_) view_->setCircle(circle);
}

namespace {
// Handle radius in widget pixels; a press grabs a corner within twice this, 14 pixels.
constexpr qreal kHandle = 7;
constexpr qreal kMinFrame = 8;  // picture pixels
}  // namespace

// The later initialisers read options_, not the parameter, which has been moved from by then. This
// relies on options_ being declared before ratio_ and circle_.
CropView::CropView(CropViewOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), ratio_(options_.aspectRatio), circle_(options_.circle)
{
    setObjectName(QStringLiteral("cropView"));
    // Arrow keys reach keyPressEvent only while the view has focus, so it must accept focus by
    // click and by Tab.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Reported after the owner has the view in place, as a platform view would.
    QTimer::singleShot(0, this, [this] { load(); });
}

void CropView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The first show and the zero timer of the constructor both lead to load(); whichever comes
    // first does the work.
    if (!loaded_) load();
}

void CropView::load()
{
    if (loaded_) return;
    // Set before any callback runs, so a handler that shows the view again cannot start a second
    // load. A failed decode is not tried again either.
    loaded_ = true;
    setStatus(CropStatus::loading);
    QString erro;
    image_ = CropImageCodec::decodificar(options_.image, &erro);
    if (image_.isNull()) {
        setStatus(CropStatus::nothing);
        if (options_.onError) options_.onError(QStringLiteral("Erro ao decodificar a imagem."));
        return;
    }
    // The frame is placed before ready is announced, so a listener that reads frame() on ready
    // gets a real one. onMoved therefore fires before that status.
    placeInitial();
    setStatus(CropStatus::ready);
    update();
}

void CropView::setStatus(CropStatus s)
{
    if (status_ == s) return;
    status_ = s;
    if (options_.onStatusChanged) options_.onStatusChanged(s);
}

// Centres a frame over 90% of the picture, or the largest one of the wanted ratio within that. For
// a 1000x500 picture and ratio 1, the width gives 900x900, which is taller than 450, so it becomes
// 450x450 at (275, 25).
void CropView::placeInitial()
{
    if (image_.isNull()) return;
    const QSizeF img = image_.size();
    QSizeF s = img * 0.9;
    // A circle counts as ratio 1 and overrides ratio_, which is kept for when the circle is turned
    // off.
    const std::optional<double> r = circle_ ? std::optional<double>(1.0) : ratio_;
    if (r && *r > 0) {
        s = QSizeF(img.width() * 0.9, img.width() * 0.9 / *r);
        if (s.height() > img.height() * 0.9) s = QSizeF(img.height() * 0.9 * *r, img.height() * 0.9);
    }
    frame_ = QRectF(QPointF((img.width() - s.width()) / 2, (img.height() - s.height()) / 2), s);
    report();
}

void CropView::report()
{
    if (options_.onMoved) options_.onMoved(frame_);
    update();
}

void CropView::setAspectRatio(std::optional<double> ratio)
{
    // Before the picture is loaded this only stores the value, and load() uses it when it places
    // the frame. Afterwards the frame starts over from its initial place.
    ratio_ = ratio;
    placeInitial();
}

void CropView::setCircle(bool circle)
{
    circle_ = circle;
    placeInitial();
}

void CropView::setFrame(const QRectF& frame)
{
    frame_ = fitted(frame, 0);
    report();
}

// Keeps the frame inside the picture, at least kMinFrame wide, and to the ratio, holding the
// corner opposite to `anchorCorner` (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left).
QRectF CropView::fitted(QRectF r, int anchorCorner) const
{
    const QRectF img(QPointF(0, 0), QSizeF(image_.size()));
    // A corner dragged past its opposite gives a negative size; swapping the edges makes width and
    // height positive again.
    r = r.normalized();
    const std::optional<double> ratio = circle_ ? std::optional<double>(1.0) : ratio_;
    qreal w = qBound(kMinFrame, r.width(), img.width());
    qreal h = qBound(kMinFrame, r.height(), img.height());
    // With a ratio the width leads and the height follows. In a 400x300 picture with ratio 1, a
    // 350x100 candidate becomes 350x350, is too tall, and ends as 300x300.
    if (ratio && *ratio > 0) {
        h = w / *ratio;
        if (h > img.height()) {
            h = img.height();
            w = h * *ratio;
        }
        if (w > img.width()) {
            w = img.width();
            h = w / *ratio;
        }
    }
    QPointF fixed;
    // The fixed point is taken from the candidate before resizing, so the corner across from the
    // dragged one stays put. A plain move passes 4 and keeps the top-left.
    switch (anchorCorner) {
    case 0: fixed = r.bottomRight(); break;
    case 1: fixed = r.bottomLeft(); break;
    case 2: fixed = r.topLeft(); break;
    case 3: fixed = r.topRight(); break;
    default: fixed = r.topLeft(); break;
    }
    QRectF out;
    if (anchorCorner == 0) out = QRectF(fixed.x() - w, fixed.y() - h, w, h);
    else if (anchorCorner == 1) out = QRectF(fixed.x(), fixed.y() - h, w, h);
    else if (anchorCorner == 3) out = QRectF(fixed.x() - w, fixed.y(), w, h);
    else out = QRectF(fixed.x(), fixed.y(), w, h);
    // The size already fits the picture, so shifting is enough and nothing shrinks. A 100 wide
    // frame at x 350 in a 400 wide picture moves back to 300.
    if (out.left() < 0) out.moveLeft(0);
    if (out.top() < 0) out.moveTop(0);
    if (out.right() > img.width()) out.moveRight(img.width());
    if (out.bottom() > img.height()) out.moveBottom(img.height());
    return out;
}

QRectF CropView::target() const
{
    if (image_.isNull()) return {};
    // Leaves at least 12 pixels on each side, so handles of radius 7 are not cut off when the
    // frame touches the picture's edge.
    QSizeF s = QSizeF(image_.size()).scaled(QSizeF(size()) - QSizeF(24, 24), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
}

QPointF CropView::toImage(QPointF p) const
{
    const QRectF t = target();
    // Without a picture the target is empty, and the division below would be by zero.
    if (t.isEmpty()) return {};
    // The result is not limited to the picture; a pointer outside it gives coordinates beyond the
    // edges, which fitted() pulls back in.
    return QPointF((p.x() - t.left()) * image_.width() / t.width(), (p.y() - t.top()) * image_.height() / t.height());
}

QRectF CropView::toView(const QRectF& r) const
{
    const QRectF t = target();
    if (image_.isNull()) return {};
    // One factor serves both axes because target() keeps the picture's proportions.
    const qreal k = t.width() / image_.width();
    return QRectF(t.left() + r.left() * k, t.top() + r.top() * k, r.width() * k, r.height() * k);
}

void CropView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), options_.background);
    if (image_.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF t = target();
    p.drawImage(t, image_);
    const QRectF f = toView(frame_);
    QPainterPath fora;
    fora.addRect(t);
    QPainterPath dentro;
    if (circle_) dentro.addEllipse(f);
    else dentro.addRect(f);
    // Taking the frame shape out of the picture area leaves just the part to darken.
    p.fillPath(fora.subtracted(dentro), QColor(0, 0, 0, 120));
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    if (circle_) p.drawEllipse(f);
    else p.drawRect(f);
    if (hasFocus()) {
        p.setPen(QPen(options_.handles, 1, Qt::DashLine));
        p.drawRect(f.adjusted(-3, -3, 3, 3));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(options_.handles);
    for (const QPointF& c : {f.topLeft(), f.topRight(), f.bottomRight(), f.bottomLeft()}) p.drawEllipse(c, kHandle, kHandle);
}

void CropView::mousePressEvent(QMouseEvent* e)
{
    if (status_ != CropStatus::ready) return;
    const QRectF f = toView(frame_);
    const QPointF pos = e->position();
    const QPointF cantos[] = {f.topLeft(), f.topRight(), f.bottomRight(), f.bottomLeft()};
    drag_ = -1;
    // Corners are tested before the inside, so a press near one resizes instead of moving. If
    // several are in reach on a tiny frame, the last one tested wins.
    for (int i = 0; i < 4; ++i)
        if (QLineF(pos, cantos[i]).length() <= kHandle * 2) drag_ = i;
    if (drag_ < 0 && f.contains(pos)) drag_ = 4;
    // Each move is worked out from this start point and start frame, not from the previous move. A
    // pointer that overshoots the edge and returns thus brings the frame back with it.
    dragStart_ = toImage(pos);
    frameStart_ = frame_;
}

void CropView::mouseMoveEvent(QMouseEvent* e)
{
    if (drag_ < 0) return;
    const QPointF d = toImage(e->position()) - dragStart_;
    QRectF r = frameStart_;
    if (drag_ == 4) {
        r.translate(d);
        frame_ = fitted(r, 4);
    } else {
        if (drag_ == 0) r.setTopLeft(r.topLeft() + d);
        else if (drag_ == 1) r.setTopRight(r.topRight() + d);
        else if (drag_ == 2) r.setBottomRight(r.bottomRight() + d);
        else r.setBottomLeft(r.bottomLeft() + d);
        frame_ = fitted(r, drag_);
    }
    report();
}

void CropView::mouseReleaseEvent(QMouseEvent*) { drag_ = -1; }

void CropView::keyPressEvent(QKeyEvent* e)
{
    if (status_ != CropStatus::ready) return QWidget::keyPressEvent(e);
    // One hundredth of the picture's width, but at least one pixel: 20 for a 2000 wide picture, 1
    // for an 80 wide one.
    const qreal passo = qMax<qreal>(1.0, image_.width() / 100.0);
    QPointF d;
    switch (e->key()) {
    case Qt::Key_Left: d = {-passo, 0}; break;
    case Qt::Key_Right: d = {passo, 0}; break;
    case Qt::Key_Up: d = {0, -passo}; break;
    case Qt::Key_Down: d = {0, passo}; break;
    default: return QWidget::keyPressEvent(e);
    }
    QRectF r = frame_;
    if (e->modifiers() & Qt::ShiftModifier) {
        r.setBottomRight(r.bottomRight() + d);
        frame_ = fitted(r, 2);
    } else {
        r.translate(d);
        frame_ = fitted(r, 4);
    }
    report();
}

void CropView::crop(bool circle)
{
    if (status_ != CropStatus::ready) return;
    // Blocks a second crop started from within a status handler, as crop() refuses unless ready.
    setStatus(CropStatus::cropping);
    // Rounds outwards to whole pixels, so edges at 10.4 and 20.6 become 10 and 21. The
    // intersection matters because QImage::copy fills areas outside the picture with blank pixels.
    const QRect area = frame_.toAlignedRect().intersected(image_.rect());
    QImage out = image_.copy(area);
    if (circle) {
        // Needs an alpha channel, so that the corners outside the ellipse stay transparent in the
        // PNG.
        QImage redondo(out.size(), QImage::Format_ARGB32_Premultiplied);
        redondo.fill(Qt::transparent);
        QPainter p(&redondo);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addEllipse(QRectF(redondo.rect()));
        p.setClipPath(path);
        p.drawImage(0, 0, out);
        // The painter must let go of the image before it is handed on.
        p.end();
        out = redondo;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const bool ok = out.save(&buffer, "PNG");
    // Ready again before either outcome is told, so a handler may start another crop at once.
    setStatus(CropStatus::ready);
    if (!ok) {
        if (options_.onError) options_.onError(QStringLiteral("Não foi possível cortar a imagem."));
        return;
    }
    // Answered later, as the crop of a platform view is.
    QPointer<CropView> self(this);
    // The lambda holds its own copy of the bytes, and nothing is delivered if the view is
    // destroyed first.
    QTimer::singleShot(0, this, [self, png] {
        if (self && self->options_.onCropped) self->options_.onCropped(png);
    });
}
