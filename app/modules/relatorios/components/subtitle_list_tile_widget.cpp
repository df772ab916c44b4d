/*
 * Draws an icon and a one-line text, either as a widget of its own or straight into another
 * painter. `paintEvent` and outside callers share the static `paint`, so both give the same line.
 */
#include "modules/relatorios/components/subtitle_list_tile_widget.h"

#include <QPainter>

#include "shared/components/widgets/app_icons.h"

namespace {

QString glifo(const QString& nome)
{
    // An empty name, a missing icon font and a name without a code point all give an empty string,
    // which `paint` takes as no icon.
    if (nome.isEmpty() || AppIcons::fontFamily().isEmpty()) return {};
    const char32_t code = AppIcons::codepoint(nome);
    return code ? QString::fromUcs4(&code, 1) : QString();
}

QFont fonteTexto(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(12);
    return f;
}

}  // namespace

SubtitleListTileWidget::SubtitleListTileWidget(const QString& icon, const QString& text, bool visible, QWidget* parent)
    : QWidget(parent), icon_(icon), text_(text)
{
    setFont(fonteTexto(font()));
    setVisible(visible);
    // With the zero minimum width below, a layout may make the line narrower than its text, which
    // is then elided.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize SubtitleListTileWidget::sizeHint() const
{
    const QFontMetrics fm(font());
    return {kIconSize + kGap + fm.horizontalAdvance(text_), std::max(kIconSize, fm.height())};
}

QSize SubtitleListTileWidget::minimumSizeHint() const { return {0, sizeHint().height()}; }

void SubtitleListTileWidget::paint(QPainter& painter, const QRect& rect, const QString& icon, const QString& text)
{
    const QString g = glifo(icon);
    int x = rect.left();
    if (!g.isEmpty()) {
        // The icon's font and pen must not leak into the text, which uses the caller's.
        painter.save();
        QFont f(AppIcons::fontFamily());
        f.setPixelSize(kIconSize);
        f.setStyleStrategy(QFont::NoFontMerging);
        painter.setFont(f);
        painter.setPen(QColor(0x75, 0x75, 0x75));
        painter.drawText(QRect(x, rect.top() + (rect.height() - kIconSize) / 2, kIconSize, kIconSize), Qt::AlignCenter, g);
        painter.restore();
    }
    // Advances even without an icon, so texts of neighbouring lines stay aligned.
    x += kIconSize + kGap;
    const QFontMetrics fm = painter.fontMetrics();
    // `QRect::right()` is left + width - 1, hence the + 1: a 100 px rect from 0 leaves 99 - 16 + 1
    // = 84 px. Below 16 px the width is held at 0.
    const QRect r(x, rect.top(), std::max(0, rect.right() - x + 1), rect.height());
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, r.width()));
}

void SubtitleListTileWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    paint(p, rect(), icon_, text_);
}
