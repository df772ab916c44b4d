#include "shared/components/widgets/basic_widgets.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/widgets/app_icons.h"

CircularProgress::CircularProgress(int size, qreal stroke, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), timer_(new QTimer(this))
{
    setFixedSize(size, size);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void CircularProgress::showEvent(QShowEvent*) { timer_->start(); }
void CircularProgress::hideEvent(QHideEvent*) { timer_->stop(); }

void CircularProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(stroke_ / 2, stroke_ / 2, width() - stroke_, height() - stroke_);
    QColor track = AppTheme::primary();
    track.setAlpha(40);
    p.setPen(QPen(track, stroke_));
    p.drawEllipse(r);
    p.setPen(QPen(AppTheme::primary(), stroke_, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -angle_ * 16, 100 * 16);
}

LoadWidget::LoadWidget(bool shown, const QString& text, bool transparent, QWidget* parent)
    : QWidget(parent), shown_(shown), transparent_(transparent)
{
    setObjectName(QStringLiteral("loadWidget"));
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("card"));
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 50));
    card_->setGraphicsEffect(shadow);
    auto* col = new QVBoxLayout(card_);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    col->addWidget(new CircularProgress(40, 4, card_), 0, Qt::AlignHCenter);
    label_ = new QLabel(text.isEmpty() ? QStringLiteral("Carregando...") : text, card_);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    col->addWidget(label_);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch();
    card_->setMinimumWidth(200);
    if (parent) parent->installEventFilter(this);
    // Shown without a parent it would open as a window of its own and take the focus from the main one;
    // a container it is put in shows it.
    if (parent || !shown) setVisible(shown);
}

void LoadWidget::setShown(bool shown)
{
    shown_ = shown;
    setVisible(shown);
    if (shown) raise();
}

QString LoadWidget::text() const { return label_->text(); }

bool LoadWidget::blocksLeaving(const QWidget* page)
{
    if (!page) return false;
    for (const LoadWidget* w : page->findChildren<LoadWidget*>())
        if (w->isShown() && w->isVisibleTo(page)) return true;
    return false;
}

bool LoadWidget::eventFilter(QObject* watched, QEvent* event)
{
    // An overlay that is not in a layout follows its parent's size.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !parentWidget()->layout())
        setGeometry(parentWidget()->rect());
    return false;
}

void LoadWidget::paintEvent(QPaintEvent*)
{
    card_->setMaximumWidth(qMax(200, int(window()->width() * 0.8)));
    if (transparent_) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 128));
}

NenhumRegistroWidget::NenhumRegistroWidget(EnumNenhumRegistroIcon, const QString& message,
                                           const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nenhumRegistro"));
    auto* col = new QVBoxLayout(this);
    col->setSpacing(12);
    col->addStretch();
    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignCenter);
    col->addWidget(picture_);
    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("nenhumRegistroMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: #616161; font-size: 16px;"));
    message_->setVisible(!message.trimmed().isEmpty());
    col->addWidget(message_);
    if (!actions.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (QWidget* a : actions) row->addWidget(a);
        row->addStretch();
        col->addLayout(row);
    }
    col->addStretch();
}

NenhumRegistroWidget* NenhumRegistroWidget::semFiltragem(QWidget* parent)
{
    return new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty,
                                    QStringLiteral("Aplique o filtro para exibir os resultados desejados."), {}, parent);
}

QString NenhumRegistroWidget::message() const { return message_->text(); }
bool NenhumRegistroWidget::messageVisible() const { return !message_->isHidden(); }

void NenhumRegistroWidget::resizeEvent(QResizeEvent*)
{
    // Half the height on a wide screen, most of the width on a tall one; capped so it never
    // crowds the message.
    const QWidget* w = window();
    int side = w->width() > w->height() ? w->height() / 2 : int(w->width() * 0.8);
    side = qBound(64, qMin(side, height() - 80), 160);
    // A light tint: the picture stands behind the message, not as a block of the brand colour.
    QColor tinta = AppTheme::primary();
    tinta.setAlpha(90);
    picture_->setPixmap(AppIcons::pixmap(AppIcons::Kind::empty, tinta, side, devicePixelRatioF()));
}

QColor StatusWidget::colorOf(StatusWidgetEnum s)
{
    switch (s) {
    case StatusWidgetEnum::aviso: return QColor(0xFB8C00);
    case StatusWidgetEnum::erro: return QColor(0xF4511E);
    case StatusWidgetEnum::sucesso: return QColor(0x43A047);
    }
    return {};
}

StatusWidget::StatusWidget(const QString& text, StatusWidgetEnum status, QWidget* parent) : QLabel(text, parent)
{
    const QColor c = colorOf(status);
    setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,26); border-radius: 6px; padding: 3px 8px; "
                                 "font-weight: 500; font-size: 12px;")
                      .arg(c.name())
                      .arg(c.red())
                      .arg(c.green())
                      .arg(c.blue()));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}
