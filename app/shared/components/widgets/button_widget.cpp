/*
 * Draws a push button whose look, shadow and reaction are chosen in the constructor from the
 * callback and the options. The style reaches the style sheet as the `buttonStyle` property, while
 * the label and icon are never handed to QPushButton: its own paint gives only the frame, and
 * paintEvent draws them over it. sizeHint repeats the icon and gap sizes of paintEvent, so the two
 * must change together.
 */
#include "shared/components/widgets/button_widget.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace {
const char* styleName(ButtonDefaultStyle s)
{
    switch (s) {
    case ButtonDefaultStyle::primary: return "primary";
    case ButtonDefaultStyle::secondary: return "secondary";
    case ButtonDefaultStyle::white: return "white";
    case ButtonDefaultStyle::disabled: return "disabled";
    case ButtonDefaultStyle::transparent: return "transparent";
    }
    return "primary";
}
}  // namespace

ButtonWidget::ButtonWidget(std::function<void()> callback, const QString& label, Options o, QWidget* parent)
    : QPushButton(parent), label_(label)
{
    style_ = o.style.value_or(callback ? ButtonDefaultStyle::primary : ButtonDefaultStyle::disabled);
    shadow_ = o.shadowEnable.value_or(style_ != ButtonDefaultStyle::transparent);
    // Tested before the callback is moved into the click handler below. An explicit `disabled`
    // style wins even when there is a callback.
    clickable_ = callback && style_ != ButtonDefaultStyle::disabled;
    if (!o.key.isEmpty()) setObjectName(o.key);
    // Without a callback a `primary` button gets the `disabled` look, though style_ still says
    // `primary`; `transparent` keeps its own look either way.
    setProperty("buttonStyle", clickable_ || style_ == ButtonDefaultStyle::transparent ? styleName(style_) : "disabled");
    setEnabled(clickable_);
    icon_ = o.icon;
    setToolTip(label.size() > 30 ? label : QString());
    setCursor(clickable_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(48);
    if (o.focusColor)
        setStyleSheet(QStringLiteral("QPushButton:focus { background: %1; }").arg(o.focusColor->name(QColor::HexArgb)));
    if (shadow_ && style_ != ButtonDefaultStyle::transparent && clickable_) {
        auto* effect = new QGraphicsDropShadowEffect(this);
        effect->setBlurRadius(6);
        effect->setOffset(0, 1.5);
        effect->setColor(QColor(0, 0, 0, 70));
        setGraphicsEffect(effect);
    }
    if (clickable_) connect(this, &QPushButton::clicked, this, [cb = std::move(callback)] { cb(); });
}

void ButtonWidget::paintEvent(QPaintEvent* event)
{
    // The frame comes from the style sheet; the label is drawn here so a long one is cut with an
    // ellipsis instead of being clipped, with the icon 15 px before it.
    QPushButton::paintEvent(event);
    QPainter p(this);
    const QColor color = palette().color(QPalette::ButtonText);
    p.setFont(font());
    const int iconW = icon_.isNull() ? 0 : 22;
    const int gap = iconW && !label_.isEmpty() ? 15 : 0;
    // The 48 px are the side margins, 24 each. At 200 px wide with icon and label, 200 - 48 - 22 -
    // 15 leaves 115 px for the text; qMax below keeps a very narrow button from asking for a
    // negative width.
    const int avail = width() - 48 - iconW - gap;
    const QString text = fontMetrics().elidedText(label_, Qt::ElideRight, qMax(0, avail));
    const int total = iconW + gap + fontMetrics().horizontalAdvance(text);
    int x = (width() - total) / 2;
    if (iconW) {
        icon_.paint(&p, QRect(x, (height() - iconW) / 2, iconW, iconW));
        x += iconW + gap;
    }
    p.setPen(color);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

QSize ButtonWidget::sizeHint() const
{
    const int iconW = icon_.isNull() ? 0 : 22;
    const int gap = iconW && !label_.isEmpty() ? 15 : 0;
    return {48 + iconW + gap + fontMetrics().horizontalAdvance(label_), 48};
}
