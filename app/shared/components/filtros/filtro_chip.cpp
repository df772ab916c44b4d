#include "shared/components/filtros/filtro_chip.h"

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
    connect(this, &QPushButton::toggled, this, [this] { restyle(); });
    restyle();
}

void FiltroChip::setHighlighted(bool on)
{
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
    const QString shown = isCheckable() && isChecked() ? QStringLiteral("✓ ") + label_ : label_;
    if (text() != shown) setText(shown);
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                 " padding: 6px 14px; min-height: 20px; font-size: 14px; font-weight: 500; }"
                                 "QPushButton:hover { border: 1px solid rgba(0,0,0,40); }"
                                 "QPushButton:focus { border: 2px solid %3; }")
                      .arg(background().name(), labelColor().name(), AppTheme::primary().name()));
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

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    int x = rect.x(), y = rect.y(), line = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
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
