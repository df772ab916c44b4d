/*
 * Builds a tile whose header opens and closes the content under it. One number from 0 to 1 drives
 * the look: apply() stores it and derives the clip height, the content's visibility, the title
 * colour and the chevron's angle. Clicks and keys reach toggle() through an event filter on the
 * header, and toggle() starts the animation, whose ticks call apply(); setExpanded() calls apply()
 * directly. expanded_ holds the target state and value_ the current position, so the two can
 * disagree while the animation runs.
 */
#include "modules/dashboard/components/expansion_tile_default.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"

namespace {

// Blends each channel linearly, alpha included: t = 0 gives a, t = 1 gives b, and t = 0.25 between
// a red of 0.2 and 0.6 gives 0.3.
QColor misturar(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QPixmap chevronPixmap(qreal turns, const QColor& color, qreal dpr)
{
    // Allocated in device pixels and then tagged with the ratio: at a dpr of 2 it holds 48 x 48
    // pixels but is still drawn and laid out as 24 x 24.
    QPixmap pm(QSize(24, 24) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the centre so that the rotation turns the chevron in place. `turns`
    // counts full circles, so 0.5 is 180 degrees.
    p.translate(12, 12);
    p.rotate(turns * 360.0);
    QPen pen(color, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({QPointF(-5, -2.5), QPointF(0, 2.5), QPointF(5, -2.5)}));
    return pm;
}

// The content column, with the line at its left when bordered.
class ExpansionTileConteudo : public QWidget {
public:
    ExpansionTileConteudo(const ExpansionTileDefaultOptions& o, QWidget* parent)
        : QWidget(parent), border_(o.showBorder), width_(o.borderWidth), color_(o.borderColor)
    {
        auto* col = new QVBoxLayout(this);
        col->setSpacing(0);
        // The left margin is 8 before the line, the line's width and 16 after it: a width of 2
        // gives 26. It has to agree with paintEvent, which draws the line from x = 8, or the
        // children would cover it.
        col->setContentsMargins(border_ ? 8 + width_ + 16 : 0, 0, 0, 0);
        // Adding a child to the layout makes this widget its parent, and so its owner.
        for (QWidget* c : o.children) col->addWidget(c);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!border_) return;
        QPainter p(this);
        p.fillRect(QRect(8, 0, width_, height()), color_);
    }

private:
    bool border_;
    int width_;
    QColor color_;
};

}  // namespace

// Builds the options in a lambda called on the spot and delegates to the other constructor. The
// text also serves as the key, which becomes the tile's object name.
ExpansionTileDefault::ExpansionTileDefault(const QString& title, QList<QWidget*> children, bool initiallyExpanded,
                                           QWidget* parent)
    : ExpansionTileDefault(
          [&] {
              Options o;
              auto* label = new QLabel(title);
              label->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 500;"));
              o.title = label;
              o.children = std::move(children);
              o.initiallyExpanded = initiallyExpanded;
              o.key = title;
              return o;
          }(),
          parent)
{
}

ExpansionTileDefault::ExpansionTileDefault(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), expanded_(options_.initiallyExpanded)
{
    if (!options_.key.isEmpty()) setObjectName(options_.key);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("expansionTileHeader"));
    header_->setFocusPolicy(Qt::StrongFocus);
    header_->setMinimumHeight(56);
    // The header is a plain QWidget, so its clicks, keys and focus tint are handled in this tile's
    // eventFilter().
    header_->installEventFilter(this);
    auto* h = new QHBoxLayout(header_);
    h->setContentsMargins(options_.tilePadding.value_or(QMargins(16, 0, 16, 0)));
    h->setSpacing(16);
    if (options_.leading) h->addWidget(options_.leading);
    // An empty label stands in for a missing title, because the lines below and the layout need a
    // widget.
    if (!options_.title) options_.title = new QLabel;
    options_.title->setParent(header_);
    h->addWidget(options_.title, 1);
    chevron_ = new QLabel(header_);
    chevron_->setFixedSize(24, 24);
    h->addWidget(chevron_);
    col->addWidget(header_);

    // clip_ is the wrapper whose height is animated, while content_ supplies the size hint that
    // tells apply() the full height.
    clip_ = new QWidget(this);
    clip_->setObjectName(QStringLiteral("expansionTileClip"));
    auto* clipCol = new QVBoxLayout(clip_);
    clipCol->setContentsMargins(0, 0, 0, 0);
    content_ = new ExpansionTileConteudo(options_, clip_);
    content_->setObjectName(QStringLiteral("expansionTileContent"));
    clipCol->addWidget(content_, 0, Qt::AlignTop);
    col->addWidget(clip_);

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(kDurationMs);
    animation_->setEasingCurve(QEasingCurve::InCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toReal()); });
    // Settles on the exact end value for the target state; at 0 this is also what hides the
    // content.
    connect(animation_, &QVariantAnimation::finished, this, [this] { apply(expanded_ ? 1.0 : 0.0); });
    // Sets the initial look without animation. It has to come after the widgets are built, since
    // apply() uses the clip, the content, the title and the chevron.
    apply(expanded_ ? 1.0 : 0.0);
}

// Visibility is asked relative to this tile, so the answer does not depend on the tile itself
// being on screen.
bool ExpansionTileDefault::contentBuilt() const { return content_->isVisibleTo(this); }

void ExpansionTileDefault::apply(qreal value)
{
    value_ = value;
    // While opening, expanded_ is already true at value 0, so the content shows from the start;
    // while closing, it stays until the value reaches 0.
    const bool built = expanded_ || value_ > 0.0;
    content_->setVisible(built);
    clip_->setVisible(built);
    if (built) {
        if (value_ >= 1.0) {
            // Fully open: the content sizes itself (a section may grow or shrink later).
            clip_->setMinimumHeight(0);
            clip_->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            // A fixed height sets both the minimum and the maximum, which is why the open branch
            // has to lift both. With a size hint of 120 and a value of 0.5 the clip is 60 high.
            clip_->setFixedHeight(int(content_->sizeHint().height() * value_));
        }
    }
    updateHeaderLook();
}

void ExpansionTileDefault::updateHeaderLook()
{
    const bool reage = headerReacts();
    header_->setCursor(reage ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A header that does not react also gives up keyboard focus.
    header_->setFocusPolicy(reage ? Qt::StrongFocus : Qt::NoFocus);
    const QColor fechado = options_.enabled ? palette().color(QPalette::WindowText) : QColor(0xFF9E9E9E);
    const QColor aberto = AppTheme::secondary();
    // The title fades from the normal text colour to the theme's secondary one as the tile opens;
    // a disabled tile stays grey in either state.
    const QColor texto = options_.enabled ? misturar(fechado, aberto, value_) : fechado;
    if (auto* label = qobject_cast<QLabel*>(options_.title)) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, texto);
        label->setPalette(pal);
        label->setProperty("expansionColor", texto);
        QString css = label->styleSheet();
        static const QString marca = QStringLiteral("/*cor*/");
        const qsizetype at = css.indexOf(marca);
        if (at >= 0) css.truncate(at);
        label->setStyleSheet(css + marca + QStringLiteral("color: %1;").arg(texto.name()));
    }
    const QColor seta = options_.enabled ? QColor(0xFF616161) : QColor(0xFFBDBDBD);
    // Half a turn when open: the chevron points up.
    chevron_->setPixmap(chevronPixmap(0.5 * value_, seta, devicePixelRatioF()));
}

void ExpansionTileDefault::setEnabledTile(bool enabled)
{
    // An open tile stays open when disabled; only the header's look and its reaction to the user
    // change.
    options_.enabled = enabled;
    updateHeaderLook();
}

void ExpansionTileDefault::toggle()
{
    // A tile that is disabled or has no children ignores the call, wherever it comes from.
    if (!headerReacts()) return;
    expanded_ = !expanded_;
    animation_->stop();
    animation_->setDirection(expanded_ ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    animation_->setCurrentTime(int(value_ * kDurationMs));
    animation_->start();
    // Opening builds the content at once, before the first frame.
    apply(value_);
    // Reports the new target state while the animation is only starting, not when it ends.
    if (options_.onExpansionChanged) options_.onExpansionChanged(expanded_);
}

void ExpansionTileDefault::setExpanded(bool expanded)
{
    // A running animation has to stop first, or its next tick would overwrite the value set here.
    // Unlike toggle(), this works on a disabled tile and does not call onExpansionChanged.
    animation_->stop();
    expanded_ = expanded;
    apply(expanded ? 1.0 : 0.0);
}

bool ExpansionTileDefault::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            // The release must fall inside the header, so pressing, dragging out and letting go
            // does not toggle.
            if (m->button() == Qt::LeftButton && header_->rect().contains(m->position().toPoint())) toggle();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space) {
                toggle();
                return true;
            }
        }
        // Tints the focused header with translucent black. The event is not consumed, so the
        // header's normal painting still follows.
        if (event->type() == QEvent::Paint && header_->hasFocus()) {
            QPainter p(header_);
            p.fillRect(header_->rect(), QColor::fromRgba(0x14000000));
        }
    }
    return QWidget::eventFilter(watched, event);
}
