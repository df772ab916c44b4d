/*
 * Draws a flat button by hand and ties its enabled state to whether it has an action. setOnPressed
 * stores the action and enables or disables the button, which leads through changeEvent to a
 * repaint in the matching colours. sizeHint and paintEvent measure badge, gap and label with the
 * same constants, so a change to the layout has to be made in both.
 */
#include "modules/produto/components/button_add_item_widget.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "shared/components/app_theme.h"
#include "shared/components/widgets/app_icons.h"

namespace {
constexpr int kBadge = 22;
constexpr int kIcone = 16;
constexpr int kEspaco = 15;
constexpr int kMargem = 10;
}  // namespace

ButtonAddItemWidget::ButtonAddItemWidget(const QString& label, std::function<void()> onPressed, QWidget* parent)
    : QPushButton(label, parent)
{
    setObjectName(label);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The connection is made once and reads onPressed_ at each click, so a later setOnPressed
    // takes effect without reconnecting.
    connect(this, &QPushButton::clicked, this, [this] {
        if (onPressed_) onPressed_();
    });
    setOnPressed(std::move(onPressed));
}

void ButtonAddItemWidget::setOnPressed(std::function<void()> onPressed)
{
    onPressed_ = std::move(onPressed);
    setEnabled(bool(onPressed_));
}

QSize ButtonAddItemWidget::sizeHint() const
{
    const QFontMetrics fm(font());
    // A label 100 px wide gives 20 + 22 + 15 + 100 = 157 px. A font 20 px high would need 36 px
    // and gets the minimum of 40; one 30 px high gets 46.
    return {kMargem * 2 + kBadge + kEspaco + fm.horizontalAdvance(text()), qMax(40, fm.height() + 16)};
}

void ButtonAddItemWidget::changeEvent(QEvent* e)
{
    QPushButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) update();
}

void ButtonAddItemWidget::paintEvent(QPaintEvent*)
{
    // The base class is not called, so hover and focus have to be painted here too.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() && isEnabled()) p.fillRect(rect(), AppTheme::primary().lighter(190));
    if (hasFocus()) {
        QPen foco(AppTheme::primary());
        foco.setWidth(2);
        p.setPen(foco);
        p.setBrush(Qt::NoBrush);
        // A 2 px pen reaches 1 px to either side of its path; the inset keeps the ring inside the
        // widget.
        p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 8, 8);
    }
    const QFontMetrics fm(font());
    const int largura = kBadge + kEspaco + fm.horizontalAdvance(text());
    const int x = (width() - largura) / 2;
    const QColor cor = isEnabled() ? AppTheme::primary() : QColor(0xBD, 0xBD, 0xBD);
    const QRect badge(x, (height() - kBadge) / 2, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawEllipse(badge);
    // QRect::center rounds down for even sizes, which the + 1 makes up for. A badge from x = 10 to
    // 31 has its centre at 20, so the icon covers 13 to 28, with 3 px free on both sides.
    const QRect icone(badge.center().x() - kIcone / 2 + 1, badge.center().y() - kIcone / 2 + 1, kIcone, kIcone);
    AppIcons::icon(AppIcons::Kind::add, Qt::white, kIcone).paint(&p, icone);
    // The pen must be set again: it is still NoPen from the badge, and text drawn with that does
    // not appear.
    p.setPen(isEnabled() ? AppTheme::font() : QColor(0x9E, 0x9E, 0x9E));
    p.drawText(QRect(badge.right() + kEspaco, 0, width() - badge.right() - kEspaco, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}
