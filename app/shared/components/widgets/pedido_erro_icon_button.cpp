/*
 * Builds a fixed 44 by 44 warning button with a child label laid over its top right corner as a
 * badge. The count changes through setQuantidade, which stores it, rewrites the label, has
 * posicionar fit and place it, and then shows or hides the whole button. A resize runs the same
 * placement again, so the badge stays in its corner.
 */
#include "shared/components/widgets/pedido_erro_icon_button.h"

#include <QKeyEvent>
#include <QLabel>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/widgets/app_icons.h"

PedidoErroIconButton::PedidoErroIconButton(const QString& key, QWidget* parent) : QToolButton(parent)
{
    setProperty("variant", "appBarAction");
    setObjectName(key);
    setToolTip(QStringLiteral("Pedidos com erro"));
    setAccessibleName(QStringLiteral("Pedidos com erro"));
    setIcon(AppIcons::icon(AppIcons::Kind::warning, QColor(0xFF, 0xA0, 0x00), 24));
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(44, 44);
    // The count in red over the sign's corner.
    contador_ = new QLabel(this);
    contador_->setObjectName(QStringLiteral("ContadorPedidosComErro"));
    contador_->setAlignment(Qt::AlignCenter);
    contador_->setStyleSheet(QStringLiteral("QLabel { background: #D32F2F; color: white; border-radius: 8px; font-size: 11px; "
                                            "font-weight: 600; padding: 0 3px; }"));
    // Mouse events pass through the badge to the button; without this a click on that corner would
    // land on the label.
    contador_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The count starts at 0, so the button stays hidden until setQuantidade gets a positive
    // number.
    setVisible(false);
}

void PedidoErroIconButton::setQuantidade(int n)
{
    quantidade_ = n;
    // The button's own text keeps the exact number while the badge is capped: 120 gives "120" here
    // and "99+" there.
    setText(QString::number(n));
    contador_->setText(n > 99 ? QStringLiteral("99+") : QString::number(n));
    posicionar();
    setVisible(n > 0);
}

void PedidoErroIconButton::posicionar()
{
    contador_->adjustSize();
    // At least 16 wide, so with the 8px radius a single digit sits in a circle; longer text widens
    // it. A badge 24 wide on the 44 wide button then starts at x = 44 - 24 - 1 = 19.
    contador_->resize(qMax(16, contador_->width()), 16);
    contador_->move(width() - contador_->width() - 1, 1);
}

void PedidoErroIconButton::resizeEvent(QResizeEvent* e)
{
    QToolButton::resizeEvent(e);
    posicionar();
}

void PedidoErroIconButton::keyPressEvent(QKeyEvent* e)
{
    // The base class handles Space but not Return or Enter, so they click here. Auto-repeat is
    // left out, or holding the key would click again and again.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        click();
        return;
    }
    QToolButton::keyPressEvent(e);
}
