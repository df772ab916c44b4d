/*
 * Draws a rounded chip button by hand and lays chips out in rows that wrap. The highlight decides
 * the chip's colours and the checked state its tick; restyle() brings the text up to date and asks
 * for a repaint. FlowLayout uses a single routine both to measure the height for a width and to
 * place the items, so the two cannot disagree.
 */
#include "shared/components/filtros/filtro_chip.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QWidget>

#include "shared/components/app_theme.h"

FiltroChip::FiltroChip(const QString& label, const QString& tooltip, QWidget* parent)
    : QPushButton(label, parent), label_(label)
{
    setObjectName(QStringLiteral("Chip ") + label);
    setToolTip(tooltip);
    setAccessibleName(tooltip.isEmpty() ? label : tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(this, &QPushButton::toggled, this, [this] { restyle(); });
    restyle();
}

void FiltroChip::setHighlighted(bool on)
{
    // Comes before the early return because a click toggles the check alone and leaves
    // highlighted_ as it was; the two can differ even when highlighted_ already equals on.
    if (isCheckable()) setChecked(on);
    if (highlighted_ == on) return;
    highlighted_ = on;
    restyle();
}

QColor FiltroChip::background() const
{
    return highlighted_ ? QColor::fromRgba(AppTheme::current().secondaryColor) : QColor(0xF0, 0xF1, 0xF5);
}

QColor FiltroChip::labelColor() const
{
    const CustomizacaoApp& c = AppTheme::current();
    return QColor::fromRgba(highlighted_ ? c.fontInSecondaryColor : c.fontColor);
}

void FiltroChip::restyle()
{
    // Built from label_, which never holds the tick, so repeated calls do not pile ticks up.
    const QString shown = isCheckable() && isChecked() ? QStringLiteral("✓ ") + label_ : label_;
    if (text() != shown) setText(shown);
    // Drawn here rather than by a style sheet: a chip changes look at every press.
    update();
}

QSize FiltroChip::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    const QFontMetrics m(f);
    // Measured with the same font as paintEvent() sets; change both together or the text may not
    // fit. A text 60 wide gives 88, leaving 14 on each side.
    return {m.horizontalAdvance(text()) + 28, qMax(32, m.height() + 12)};
}

void FiltroChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outer half of the 2-wide focus outline, which would otherwise
    // be clipped.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    p.drawRoundedRect(r, 8, 8);
    if (hasFocus() || underMouse()) {
        QPen pen(hasFocus() ? AppTheme::primary() : QColor(0, 0, 0, 40), hasFocus() ? 2 : 1);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 8, 8);
    }
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(labelColor());
    p.drawText(rect(), Qt::AlignCenter, text());
}

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
// value() gives null past the end, which is how QLayout's callers know to stop.
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }
QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

// Returns the height used and moves items only if apply is set. Three items of 90x32 in a width of
// 200 with a gap of 8: the second ends at 188 and fits, the third would end at 286 and wraps to y
// 40, so the height is 72.
int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    int x = rect.x(), y = rect.y(), line = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        // The first item of a row never wraps, so one wider than the layout does not leave an
        // empty row above it. The + 1 is there because QRect::right() is x + width - 1.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += line + gap_;
            line = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        line = qMax(line, hint.height());
    }
    return y + line - rect.y();
}

QWidget* chipRow(const QList<FiltroChip*>& chips)
{
    auto* row = new QWidget;
    auto* flow = new FlowLayout(row);
    for (FiltroChip* c : chips) flow->addWidget(c);
    return row;
}
