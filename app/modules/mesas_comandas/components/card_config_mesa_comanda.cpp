/*
 * Paints a selectable card whose colour fill, moving dot and text colour change gradually with
 * selection. Two animations drive two progress values between 0 and 1, one for the fill and the
 * dot, the other for the text, and each step requests a repaint. Setters change the state and the
 * paint event draws everything from it. Mouse and keyboard both end in tap, which calls the
 * handler; selection changes only through setSelected, never by the tap itself.
 */
#include "modules/mesas_comandas/components/card_config_mesa_comanda.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "shared/components/app_theme.h"

namespace {

// Gap in pixels between the dot's edge and the card's edges at both ends of its path.
constexpr double kDistanciaPonto = 8;
constexpr double kRaioToque = 12;

// Fast and nearly linear at first, then a long slow settle.
QEasingCurve curvaPreenchimento()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    // The segment must end at (1, 1) for the animation to finish exactly on its target.
    c.addCubicBezierSegment(QPointF(0.18, 1.0), QPointF(0.04, 1.0), QPointF(1.0, 1.0));
    return c;
}

QColor misturar(const QColor& de, const QColor& para, double t)
{
    // Keeps each channel between its two ends: white to black at 0.25 gives 0.75, and a progress
    // of 1.2 counts as 1.
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(de.redF() + (para.redF() - de.redF()) * t),
                            float(de.greenF() + (para.greenF() - de.greenF()) * t),
                            float(de.blueF() + (para.blueF() - de.blueF()) * t),
                            float(de.alphaF() + (para.alphaF() - de.alphaF()) * t));
}

}  // namespace

// Both progress values start at their final position, so a card created selected appears filled at
// once, without animating.
CardConfigMesaComanda::CardConfigMesaComanda(double height, double width, double cornerSize, const QString& label,
                                             const QColor& cor, std::function<void()> onTap, bool selected, QWidget* parent)
    : QWidget(parent), height_(height), width_(width), cornerSize_(cornerSize), label_(label), cor_(cor),
      onTap_(std::move(onTap)), selected_(selected), preenchimento_(selected ? 1 : 0), texto_(selected ? 1 : 0),
      animPreenchimento_(new QVariantAnimation(this)), animTexto_(new QVariantAnimation(this))
{
    animPreenchimento_->setDuration(kDuracaoPreenchimentoMs);
    animPreenchimento_->setEasingCurve(curvaPreenchimento());
    connect(animPreenchimento_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        preenchimento_ = v.toDouble();
        update();
    });
    animTexto_->setDuration(kDuracaoTextoMs);
    animTexto_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animTexto_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        texto_ = v.toDouble();
        update();
    });
    // The handler is already stored; this call also sets the matching focus policy and cursor.
    setOnTap(onTap_);
    setAccessibleName(label_);
    setFixedSize(sizeHint());
}

// Labels made only of digits get 22 pixels and others 15: "12" gives 22, "Mesa 12" gives 15. The
// emptiness test is needed because all_of is true for an empty label.
int CardConfigMesaComanda::fontSize(const QString& label)
{
    const bool digitos = !label.trimmed().isEmpty() && std::all_of(label.begin(), label.end(), [](QChar c) { return c.isDigit(); });
    return digitos ? 22 : 15;
}

// Gives the final colour for the current state, whereas painting uses the animated blend.
QColor CardConfigMesaComanda::corTexto() const { return selected_ ? QColor(Qt::white) : AppTheme::font(); }

void CardConfigMesaComanda::setLabel(const QString& label)
{
    label_ = label;
    setAccessibleName(label_);
    update();
}

void CardConfigMesaComanda::setCor(const QColor& cor)
{
    cor_ = cor;
    update();
}

// An empty handler makes the card passive: it takes no focus, shows the plain arrow and leaves
// mouse and key events to the base class.
void CardConfigMesaComanda::setOnTap(std::function<void()> onTap)
{
    onTap_ = std::move(onTap);
    setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CardConfigMesaComanda::setSelected(bool selected)
{
    // Repeating the current state must not restart the animations.
    if (selected == selected_) return;
    selected_ = selected;
    animar(animPreenchimento_, selected ? 1 : 0);
    animar(animTexto_, selected ? 1 : 0);
}

void CardConfigMesaComanda::animar(QVariantAnimation* animacao, double alvo)
{
    // Starting from the value now on screen avoids a jump when selection is reversed midway: a
    // card filled to 0.4 goes from 0.4 back to 0. The pointer tells which progress value belongs
    // to the animation.
    const double atual = animacao == animPreenchimento_ ? preenchimento_ : texto_;
    animacao->stop();
    animacao->setStartValue(atual);
    animacao->setEndValue(alvo);
    animacao->start();
}

void CardConfigMesaComanda::concluirAnimacoes()
{
    animPreenchimento_->stop();
    animTexto_->stop();
    // Jumps to where the animations would have ended.
    preenchimento_ = texto_ = selected_ ? 1 : 0;
    update();
}

void CardConfigMesaComanda::setLargura(double width, double cornerSize)
{
    width_ = width;
    cornerSize_ = cornerSize;
    // The size is fixed, so it has to be set again after the width changes.
    setFixedSize(sizeHint());
    update();
}

// Fractions of a pixel are dropped: a width of 120.8 gives 120.
QSize CardConfigMesaComanda::sizeHint() const { return {int(std::floor(width_)), kAltura}; }

void CardConfigMesaComanda::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its line, so the box is inset by half the border to keep the normal
    // stroke inside the widget.
    const QRectF caixa = QRectF(rect()).adjusted(kBorda / 2, kBorda / 2, -kBorda / 2, -kBorda / 2);
    QPainterPath recorte;
    recorte.addRoundedRect(QRectF(rect()), kRaio, kRaio);
    // Fill, triangle and press shade are cut to the rounded corners.
    p.setClipPath(recorte);

    p.fillRect(rect(), misturar(Qt::white, cor_, preenchimento_));

    // The corner triangle: a square on the corner turned by 45 degrees, of which the card
    // shows only the part inside.
    p.save();
    // The rotation is about the top-left corner, where the square is centred. With a corner size
    // of 40, the visible triangle has sides of about 28 pixels along the edges. The restore below
    // keeps the rest upright.
    p.rotate(-45);
    p.fillRect(QRectF(-cornerSize_ / 2, -cornerSize_ / 2, cornerSize_, cornerSize_), cor_);
    p.restore();

    // The dot travels from the top-left corner to the bottom-right one with the fill.
    const double raioPonto = cornerSize_ * 0.07;
    // With a card 100 wide and a corner size of 40, the radius is 2.8 and the centre moves from x
    // 10.8 to 89.2, passing 50 at half fill.
    const QPointF inicio(kDistanciaPonto + raioPonto, kDistanciaPonto + raioPonto);
    const QPointF fim(width() - kDistanciaPonto - raioPonto, height() - kDistanciaPonto - raioPonto);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(inicio + (fim - inicio) * preenchimento_, raioPonto, raioPonto);

    QFont f = font();
    f.setPixelSize(fontSize());
    f.setWeight(QFont::Normal);
    p.setFont(f);
    // The text follows its own progress value, so its timing is independent of the fill.
    p.setPen(misturar(AppTheme::font(), Qt::white, texto_));
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap, label_);

    if (pressionado_ && onTap_) {
        QPainterPath toque;
        toque.addRoundedRect(QRectF(rect()), kRaioToque, kRaioToque);
        p.fillPath(toque, QColor(0, 0, 0, 30));
    }

    // The border comes last and unclipped, over the fill and the press shade; focus makes it
    // darker and twice as wide.
    p.setClipping(false);
    QPen borda(cor_, kBorda);
    if (hasFocus()) {
        borda.setColor(cor_.darker(150));
        borda.setWidthF(kBorda * 2);
    }
    p.setPen(borda);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(caixa, kRaio, kRaio);
}

void CardConfigMesaComanda::tap()
{
    if (onTap_) onTap_();
}

void CardConfigMesaComanda::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and cards without a handler, go to the base class, which leaves the event for
    // the parent.
    if (!onTap_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressionado_ = true;
    update();
}

void CardConfigMesaComanda::mouseReleaseEvent(QMouseEvent* event)
{
    if (!onTap_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // A tap needs both press and release on the card, so dragging off before letting go cancels
    // it.
    const bool dentro = pressionado_ && rect().contains(event->position().toPoint());
    pressionado_ = false;
    update();
    // The handler runs last, after the pressed state is cleared, and this method touches nothing
    // of the card afterwards.
    if (dentro) tap();
}

void CardConfigMesaComanda::keyPressEvent(QKeyEvent* event)
{
    const int k = event->key();
    // Auto-repeat is excluded so that a held key taps once.
    if (onTap_ && !event->isAutoRepeat() && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardConfigMesaComanda::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The border depends on focus, so gaining or losing it needs a repaint.
    update();
}

void CardConfigMesaComanda::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
