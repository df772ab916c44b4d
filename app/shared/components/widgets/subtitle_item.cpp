/*
 * Puts an optional icon glyph and a text side by side in two ways: the constructor builds labels
 * in a layout, and the static paint draws with a given painter. Both share the glyph lookup, the
 * icon font, the icon size and the gap, so they look alike. Long text is where they differ: the
 * widget wraps it, while paint cuts it to one line.
 */
#include "shared/components/widgets/subtitle_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "shared/components/widgets/app_icons.h"

namespace {
// The glyph of the icon font, or nothing when the font or the name is missing.
QString glifoDoIcone(const QString& nome)
{
    if (nome.isEmpty() || AppIcons::fontFamily().isEmpty()) return {};
    const char32_t code = AppIcons::codepoint(nome);
    // A code of 0 means the name has no glyph, and the empty string makes both callers leave out
    // the icon and its gap.
    return code ? QString::fromUcs4(&code, 1) : QString();
}

QFont fonteDoIcone()
{
    QFont f(AppIcons::fontFamily());
    f.setPixelSize(SubtitleItem::kIconSize);
    // Without this Qt could take a glyph the icon font lacks from some other font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}
}  // namespace

SubtitleItem::SubtitleItem(const QString& icon, const QString& text, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), icon_(icon)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    // A stretch in front pushes the content right; centring needs the second stretch at the end as
    // well. Left-aligned text instead takes the spare width through its own stretch factor.
    if (alignment & (Qt::AlignRight | Qt::AlignHCenter)) row->addStretch(1);
    const QString glifo = glifoDoIcone(icon_);
    if (!glifo.isEmpty()) {
        auto* glyph = new QLabel(glifo);
        glyph->setObjectName(QStringLiteral("subtitleIcon"));
        glyph->setFont(fonteDoIcone());
        glyph->setStyleSheet(QStringLiteral("color: #757575;"));
        glyph->setFixedSize(kIconSize, kIconSize);
        // Keeps the icon beside the first line when the text wraps.
        row->addWidget(glyph, 0, Qt::AlignTop);
    }
    label_ = new QLabel(text);
    label_->setWordWrap(true);
    label_->setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    row->addWidget(label_, alignment & Qt::AlignLeft ? 1 : 0);
    if (alignment & Qt::AlignHCenter) row->addStretch(1);
}

QString SubtitleItem::text() const { return label_->text(); }

int SubtitleItem::paint(QPainter& painter, const QRect& rect, const QString& icon, const QString& text, Qt::Alignment alignment,
                        const QColor& iconColor)
{
    const QFontMetrics fm = painter.fontMetrics();
    const QString glifo = glifoDoIcone(icon);
    const bool comIcone = !glifo.isEmpty();
    const int h = qMax(fm.height(), comIcone ? kIconSize : 0);
    const int iconSpace = comIcone ? kIconSize + kGap : 0;
    // With a rect 200 wide, the icon and gap take 16 + 6 = 22 and leave 178 for the text. qMax
    // avoids a negative width in a very narrow rect.
    const QString shown = fm.elidedText(text, Qt::ElideRight, qMax(0, rect.width() - iconSpace));
    const int width = iconSpace + fm.horizontalAdvance(shown);
    int x = rect.left();
    // QRect::right() is left + width - 1, hence the + 1: in a rect from 0, 200 wide, a line of 80
    // starts at 199 - 80 + 1 = 120.
    if (alignment & Qt::AlignRight) x = rect.right() - width + 1;
    else if (alignment & Qt::AlignHCenter) x = rect.left() + (rect.width() - width) / 2;
    const int top = rect.top() + (rect.height() - h) / 2;
    if (comIcone) {
        // The icon's font and pen must not carry over to the text, which uses the caller's.
        painter.save();
        painter.setFont(fonteDoIcone());
        painter.setPen(iconColor);
        painter.drawText(QRect(x, top + (h - kIconSize) / 2, kIconSize, kIconSize), Qt::AlignCenter, glifo);
        painter.restore();
        x += iconSpace;
    }
    painter.drawText(QRect(x, top, rect.right() - x + 1, h), Qt::AlignLeft | Qt::AlignVCenter, shown);
    return h;
}
