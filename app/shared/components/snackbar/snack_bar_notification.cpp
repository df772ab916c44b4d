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

SnackBarNotification* SnackBarNotification::showSnackBar(const QString& message, int durationMs,
                                                         std::function<void()> onTap, const QString& title,
                                                         QWidget* window)
{
    if (!window) {
        if (Router* r = Router::of()) window = r->window();
    }
    if (!window) window = QApplication::activeWindow();
    if (!window) return nullptr;
    window = window->window();
    auto* card = new SnackBarNotification(message, std::move(onTap), title, window);
    card->show();
    card->raise();
    const QRect fim = card->placeFor();
    card->resize(fim.size());
    card->slide_->setStartValue(fim.topLeft() + QPoint(100, 0));
    card->slide_->setEndValue(fim.topLeft());
    card->move(fim.topLeft() + QPoint(100, 0));
    card->slide_->start();
    QPointer<SnackBarNotification> self(card);
    QTimer::singleShot(durationMs, card, [self] {
        if (self) self->remove();
    });
    return card;
}

SnackBarNotification::SnackBarNotification(const QString& message, std::function<void()> onTap, const QString& title,
                                           QWidget* window)
    : QWidget(window), onTap_(std::move(onTap)), window_(window)
{
    setObjectName(QStringLiteral("snackBarNotification"));
    setAttribute(Qt::WA_StyledBackground, false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 8, 14);
    row->setSpacing(14);
    auto* icone = new QLabel(this);
    AppIcons::setOn(icone, AppIcons::Kind::deliveryDining, QColor(0xFF424242), 32);
    row->addWidget(icone, 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto* t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("snackTitulo"));
    t->setStyleSheet(QStringLiteral("color: black; font-size: 16px; font-weight: 600;"));
    t->setWordWrap(true);
    auto* m = new QLabel(message, this);
    m->setObjectName(QStringLiteral("snackMensagem"));
    m->setStyleSheet(QStringLiteral("color: rgba(0,0,0,0.5); font-size: 12px;"));
    m->setWordWrap(true);
    textos->addWidget(t);
    textos->addWidget(m);
    row->addLayout(textos, 1);
    auto* fechar = new QToolButton(this);
    fechar->setObjectName(QStringLiteral("Btn fechar notificacao"));
    fechar->setIcon(AppIcons::icon(AppIcons::Kind::close, QColor(0xFF616161), 20));
    fechar->setAutoRaise(true);
    fechar->setToolTip(QStringLiteral("Fechar"));
    connect(fechar, &QToolButton::clicked, this, [this] { remove(); });
    row->addWidget(fechar, 0, Qt::AlignTop);
    close_ = fechar;
    for (QLabel* l : findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    slide_ = new QPropertyAnimation(this, "pos", this);
    slide_->setDuration(kSlideMs);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    window->installEventFilter(this);
}

QRect SnackBarNotification::placeFor() const
{
    if (!window_) return geometry();
    const int w = qMin(kMaxWidth, window_->width());
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    return QRect(window_->width() - w, window_->height() - h, w, h);
}

void SnackBarNotification::place()
{
    const QRect r = placeFor();
    resize(r.size());
    if (slide_->state() == QAbstractAnimation::Running) {
        slide_->setEndValue(r.topLeft());
        return;
    }
    move(r.topLeft());
}

bool SnackBarNotification::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void SnackBarNotification::remove()
{
    if (removed_) return;
    removed_ = true;
    hide();
    deleteLater();
}

void SnackBarNotification::tap()
{
    if (removed_) return;
    if (onTap_) {
        try {
            onTap_();
        } catch (...) {
            // Left to its display time.
            observable_detail::logFailure(std::current_exception());
            return;
        }
    }
    remove();
}

void SnackBarNotification::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void SnackBarNotification::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) tap();
    else QWidget::keyPressEvent(e);
}

void SnackBarNotification::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (hasFocus()) {
        p.setPen(QPen(QColor(0xFF9E9E9E), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 7, 7);
    }
}
