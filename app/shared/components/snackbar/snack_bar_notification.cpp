/*
 * Draws a notification card as a child of a top-level window, sliding in from the right to the
 * bottom right corner. showSnackBar creates it, measures it with placeFor and starts the slide and
 * the timer; an event filter on the window places it again on each resize. The timer, a tap, the
 * close button and Escape all end in remove, which acts once. A card takes the focus only through
 * focusNewest, which remembers the previous holder so that remove can give it back.
 */
#include "shared/components/snackbar/snack_bar_notification.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/widgets/app_icons.h"
#include "shared/module/router.h"
#include "shared/stores/observable.h"

SnackBarStyle SnackBarStyle::standard()
{
    SnackBarStyle s;
    s.icon = AppIcons::icon(AppIcons::Kind::deliveryDining, QColor(0xFF424242), 32);
    return s;
}

SnackBarNotification* SnackBarNotification::showSnackBar(const QString& message, int durationMs,
                                                         std::function<void()> onTap, const QString& title,
                                                         QWidget* window, const SnackBarStyle& style)
{
    // The window is the one given, else the router's, else the active one; with none of them no
    // card is made and the caller gets null.
    if (!window) {
        if (Router* r = Router::of()) window = r->window();
    }
    if (!window) window = QApplication::activeWindow();
    if (!window) return nullptr;
    window = window->window();
    auto* card = new SnackBarNotification(message, std::move(onTap), title, window, style);
    // Shown before it is measured, so the labels have their style sheets' font sizes when the
    // height is computed.
    card->show();
    card->raise();
    const QRect fim = card->placeFor();
    card->resize(fim.size());
    card->slide_->setStartValue(fim.topLeft() + QPoint(100, 0));
    card->slide_->setEndValue(fim.topLeft());
    card->move(fim.topLeft() + QPoint(100, 0));
    card->slide_->start();
    QPointer<SnackBarNotification> self(card);
    // The card is the timer's context, so a card deleted earlier cancels the call.
    QTimer::singleShot(durationMs, card, [self] {
        if (self) self->remove();
    });
    return card;
}

bool SnackBarNotification::focusNewest(QWidget* window)
{
    if (!window) return false;
    window = window->window();
    SnackBarNotification* newest = nullptr;
    // Children are in the order they were made: the last shown card is the newest.
    for (QObject* o : window->children()) {
        auto* card = qobject_cast<SnackBarNotification*>(o);
        // A removed card stays among the children until its deferred deletion runs, so it must be
        // skipped.
        if (card && !card->removed_) newest = card;
    }
    if (!newest) return false;
    QWidget* before = QApplication::focusWidget();
    // From one card to another, the focus still goes back to where it was before the first.
    if (auto* other = qobject_cast<SnackBarNotification*>(before)) before = other->returnFocus_;
    if (before != newest) newest->returnFocus_ = before;
    // The NoFocus policy only keeps out Tab and clicks; an explicit setFocus still works.
    newest->setFocus(Qt::ShortcutFocusReason);
    newest->update();
    return true;
}

SnackBarNotification::SnackBarNotification(const QString& message, std::function<void()> onTap, const QString& title,
                                           QWidget* window, const SnackBarStyle& style)
    : QWidget(window), onTap_(std::move(onTap)), window_(window), background_(style.background), text_(style.text)
{
    setObjectName(QStringLiteral("snackBarNotification"));
    setAttribute(Qt::WA_StyledBackground, false);
    setCursor(Qt::PointingHandCursor);
    // Never in the tab chain nor focused by appearing: whoever is typing goes on typing.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(title);
    setAccessibleDescription(message);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 8, 14);
    row->setSpacing(14);
    // A null icon adds no label at all, so the layout leaves no empty gap before the texts.
    const QPixmap desenho = style.icon.isNull() ? QPixmap() : style.icon.pixmap(QSize(32, 32), devicePixelRatioF());
    if (!desenho.isNull()) {
        auto* icone = new QLabel(this);
        icone->setObjectName(QStringLiteral("snackIcone"));
        icone->setPixmap(desenho);
        row->addWidget(icone, 0, Qt::AlignVCenter);
        icon_ = icone;
    }
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto* t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("snackTitulo"));
    t->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(text_.name(QColor::HexArgb)));
    t->setWordWrap(true);
    QColor meio = text_;
    // Scaled from the text's own alpha, so translucent text keeps the proportion: 0.8 becomes 0.4.
    meio.setAlphaF(text_.alphaF() * 0.5);
    auto* m = new QLabel(message, this);
    m->setObjectName(QStringLiteral("snackMensagem"));
    m->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(meio.name(QColor::HexArgb)));
    m->setWordWrap(true);
    textos->addWidget(t);
    textos->addWidget(m);
    row->addLayout(textos, 1);
    auto* fechar = new QToolButton(this);
    fechar->setObjectName(QStringLiteral("Btn fechar notificacao"));
    QColor cinza = text_;
    cinza.setAlphaF(text_.alphaF() * 0.62);
    fechar->setIcon(AppIcons::icon(AppIcons::Kind::close, cinza, 20));
    fechar->setAutoRaise(true);
    fechar->setToolTip(QStringLiteral("Fechar"));
    fechar->setAccessibleName(QStringLiteral("Fechar notificação"));
    fechar->setFocusPolicy(Qt::NoFocus);  // Escape closes a focused card
    connect(fechar, &QToolButton::clicked, this, [this] { remove(); });
    row->addWidget(fechar, 0, Qt::AlignTop);
    close_ = fechar;
    // Clicks on the icon and the texts then land on the card and count as taps; the close button
    // is no label and keeps its own.
    for (QLabel* l : findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    slide_ = new QPropertyAnimation(this, "pos", this);
    slide_->setDuration(kSlideMs);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    window->installEventFilter(this);
}

QRect SnackBarNotification::placeFor() const
{
    if (!window_) return geometry();
    // Inside the window with its margins, also where the window is narrower than the card.
    const int w = qMax(0, qMin(kMaxWidth, window_->width() - 2 * kMargin));
    // The wrapped labels make the height depend on the width; when the layout reports no such
    // height, the size hint is used.
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    return QRect(window_->width() - kMargin - w, window_->height() - kMargin - h, w, h);
}

void SnackBarNotification::place()
{
    const QRect r = placeFor();
    resize(r.size());
    // While the slide runs only its goal changes, since a direct move would be overwritten by the
    // next tick.
    if (slide_->state() == QAbstractAnimation::Running) {
        slide_->setEndValue(r.topLeft());
        return;
    }
    move(r.topLeft());
}

bool SnackBarNotification::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize) place();
    // The resize is only observed, so the window still handles it.
    return QWidget::eventFilter(watched, event);
}

void SnackBarNotification::remove()
{
    // Several ways out can meet, such as the timer firing after a tap, so later calls do nothing.
    if (removed_) return;
    removed_ = true;
    // Read before hide, which takes the focus away.
    const bool focused = hasFocus();
    hide();
    if (focused && returnFocus_ && returnFocus_->isVisible()) returnFocus_->setFocus(Qt::OtherFocusReason);
    // Deferred because the call often comes from the card's own event handler or its close
    // button's signal.
    deleteLater();
}

void SnackBarNotification::tap()
{
    if (removed_) return;
    if (onTap_) {
        // A failing action is logged here instead of passing through Qt's event dispatch, and the
        // card still goes away afterwards.
        try {
            onTap_();
        } catch (...) {
            observable_detail::logFailure(std::current_exception());
        }
    }
    remove();
}

void SnackBarNotification::mouseReleaseEvent(QMouseEvent* e)
{
    // A press released outside the card does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void SnackBarNotification::keyPressEvent(QKeyEvent* e)
{
    // Keys arrive only while the card holds the focus; the ones not used here go on to the base
    // class.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) tap();
    else if (e->key() == Qt::Key_Escape) remove();
    else QWidget::keyPressEvent(e);
}

void SnackBarNotification::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    // The half pixel on each side keeps the smoothed edge inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (hasFocus()) {
        QColor marca = text_;
        marca.setAlphaF(text_.alphaF() * 0.45);
        p.setPen(QPen(marca, 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 7, 7);
    }
}
