#include "shared/components/dialogs/modal_route.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <qcoro/qcorosignal.h>

#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/router.h"

namespace {
QList<QPointer<ModalRoute>>& stack()
{
    static QList<QPointer<ModalRoute>> s;
    return s;
}
QWidget* hostOf(QWidget* context)
{
    if (context) return context->window();
    if (Router* router = Router::of()) return router->window();
    return nullptr;
}
// The nearest widget from `w` up that takes the keys by itself, outside any layer; a widget
// inside a layer stands for the page under that layer.
QWidget* pageFocusOf(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (auto* r = qobject_cast<ModalRoute*>(w)) return r->pageFocus();
        if (w->isWindow()) return nullptr;
        if (w->focusPolicy() & Qt::ClickFocus) return w;
    }
    return nullptr;
}
}  // namespace

ModalRoute::ModalRoute(QWidget* context) : QDialog(hostOf(context)), context_(context)
{
    // A child layer, not a window of its own.
    setWindowFlags(Qt::Widget);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground, false);
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("dialogPanel"));
    if (parentWidget()) parentWidget()->installEventFilter(this);
    if (context && context != parentWidget()) context->installEventFilter(this);
}

ModalRoute::~ModalRoute() { stack().removeAll(this); }

void ModalRoute::setPlacement(Placement placement, QPoint anchor)
{
    placement_ = placement;
    anchor_ = anchor;
    if (placement == Placement::bottom) panel_->setObjectName(QStringLiteral("sheetPanel"));
    if (placement == Placement::anchored) panel_->setObjectName(QStringLiteral("menuPanel"));
    if (placement == Placement::end) panel_->setObjectName(QStringLiteral("drawerPanel"));
}

QList<ModalRoute*> ModalRoute::openRoutes()
{
    QList<ModalRoute*> out;
    for (const auto& r : stack())
        if (r && !r->closed_) out << r.data();
    return out;
}

ModalRoute* ModalRoute::top()
{
    const auto open = openRoutes();
    return open.isEmpty() ? nullptr : open.back();
}

ModalRoute* ModalRoute::of(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* r = qobject_cast<ModalRoute*>(w)) return r;
    return nullptr;
}

QCoro::Task<QVariant> ModalRoute::showAndWait()
{
    QPointer<ModalRoute> self(this);
    if (parentWidget()) setGeometry(parentWidget()->rect());
    // Read before the layer takes the focus.
    focusBefore_ = parentWidget() ? parentWidget()->window()->focusWidget() : QApplication::focusWidget();
    pageFocus_ = pageFocusOf(context_ ? context_.data() : focusBefore_.data());
    stack().append(this);
    show();
    raise();
    layoutPanel();
    if (!closed_) co_await qCoro(this, &ModalRoute::closedWith);
    const QVariant result = self ? self->result_ : QVariant();
    if (self) self->deleteLater();
    co_return result;
}

void ModalRoute::closeWith(const QVariant& result)
{
    if (closed_) return;
    closed_ = true;
    result_ = result;
    hide();
    stack().removeAll(this);
    restoreFocus();
    emit closedWith(result);
}

void ModalRoute::restoreFocus()
{
    // A layer still shown below takes the keys; a hidden one (waiting for a page) does not.
    ModalRoute* below = nullptr;
    const auto open = openRoutes();
    for (auto it = open.crbegin(); it != open.crend() && !below; ++it)
        if ((*it)->isVisible()) below = *it;
    auto usable = [&](QWidget* w) {
        return w && w->isVisible() && w->isEnabled() && !isAncestorOf(w) && (!below || below->isAncestorOf(w));
    };
    // The window or a frame around the page had the keys by mistake: the page's listener instead.
    QWidget* before = focusBefore_;
    if (before && pageFocus_ && before != pageFocus_ && before->isAncestorOf(pageFocus_)) before = nullptr;
    QWidget* target = nullptr;
    if (usable(before)) target = before;
    else if (below) target = below;
    else if (usable(pageFocus_)) target = pageFocus_;
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The page it was opened over has gone (another one covers it): that page has the keys now.
    QWidget* now = parentWidget() ? parentWidget()->window()->focusWidget() : nullptr;
    if (!now || isAncestorOf(now) || !now->isVisible())
        if (parentWidget()) parentWidget()->setFocus();
}

void ModalRoute::tapOutside()
{
    if (barrierDismissible_) dismiss();
}

void ModalRoute::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    layoutPanel();
    if (!isAncestorOf(QApplication::focusWidget())) setFocus();
}

void ModalRoute::layoutPanel()
{
    if (!parentWidget()) return;
    if (geometry() != parentWidget()->rect()) setGeometry(parentWidget()->rect());
    beforeLayout();
    // Content may have changed since the last pass; scroll areas cache their natural size.
    for (QAbstractScrollArea* area : panel_->findChildren<QAbstractScrollArea*>()) area->updateGeometry();
    if (QLayout* l = panel_->layout()) {
        l->invalidate();
        l->activate();
    }
    const QRect antes = panel_->geometry();
    const QSize hint = panel_->sizeHint();
    const int maxW = width() - 80, maxH = height() - 48;
    switch (placement_) {
    case Placement::center: {
        int w = panelWidth_ > 0 ? panelWidth_ : hint.width();
        w = qBound(qMin(280, maxW), w, maxW);
        const int h = qMin(panel_->heightForWidth(w) > 0 ? panel_->heightForWidth(w) : hint.height(), maxH);
        panel_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
        break;
    }
    case Placement::bottom: {
        const int w = qMin(width(), 720);
        const int h = qMin(panel_->heightForWidth(w) > 0 ? panel_->heightForWidth(w) : hint.height(), height() - 56);
        panel_->setGeometry((width() - w) / 2, height() - h, w, h);
        break;
    }
    case Placement::anchored: {
        const int w = qMin(hint.width(), width() - 16), h = qMin(hint.height(), height() - 16);
        const int x = qBound(8, anchor_.x(), width() - w - 8), y = qBound(8, anchor_.y(), height() - h - 8);
        panel_->setGeometry(x, y, w, h);
        break;
    }
    case Placement::end: {
        const int w = qMin(panelWidth_ > 0 ? panelWidth_ : hint.width(), width());
        panel_->setGeometry(width() - w, 0, w, height());
        break;
    }
    }
    // The shadow under the panel is the layer's own paint.
    if (panel_->geometry() != antes) update();
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event)
{
    // The page it was opened over is hidden by the page stack (not by the window being minimised).
    if (watched == context_ && context_ != parentWidget() && event->type() == QEvent::Hide && !event->spontaneous() &&
        dismissedWhenCovered_ && !closed_ && isVisible())
        dismiss();
    if (watched == parentWidget() && event->type() == QEvent::Resize) layoutPanel();
    if (watched == panel_ && event->type() == QEvent::LayoutRequest) layoutPanel();
    return false;
}

void ModalRoute::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (dimmed_) p.fillRect(rect(), QColor(0, 0, 0, 138));
    // Painted here rather than as a blur effect on the panel, which would blur the panel again
    // whenever anything in it repaints (a progress dialog's spinner: every frame).
    constexpr int kBorrao = 28;
    const QRect painel = panel_->geometry();
    if (painel.isEmpty()) return;
    const int cantos = placement_ == Placement::end ? 0 : 16;
    const QPixmap sombra = sombraSuave(painel.size(), cantos, kBorrao, QColor(0, 0, 0, 70));
    const int margem = margemSombraSuave(kBorrao);
    p.drawPixmap(painel.topLeft() + QPoint(-margem, -margem + 6), sombra);
}

void ModalRoute::mousePressEvent(QMouseEvent* event)
{
    if (!panel_->geometry().contains(event->position().toPoint())) tapOutside();
    event->accept();
}

void ModalRoute::keyPressEvent(QKeyEvent* event)
{
    // Keys stop here: nothing below a modal layer reacts to them.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) tapOutside();
    event->accept();
}

bool ModalRoute::focusNextPrevChild(bool next)
{
    // Tab cycles inside the layer.
    QList<QWidget*> chain;
    for (QWidget* w : panel_->findChildren<QWidget*>())
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) chain << w;
    if (chain.isEmpty()) return true;
    const qsizetype i = chain.indexOf(QApplication::focusWidget());
    const qsizetype n = chain.size();
    chain[((i < 0 ? (next ? -1 : 0) : i) + (next ? 1 : n - 1)) % n]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
