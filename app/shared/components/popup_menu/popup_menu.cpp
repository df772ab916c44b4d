/*
 * Shows a menu as an undimmed modal route with one row per item and awaits the choice. A row
 * closes the route with its own index, by left click or key, and the waiting coroutine turns that
 * index back into the item and returns what its callback yields. Indexes must therefore match the
 * item list, which the coroutine holds by value until the callback ends.
 */
#include "shared/components/popup_menu/popup_menu.h"

#include <memory>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/components/dialogs/modal_route.h"

namespace {
class MenuRow : public QWidget {
public:
    MenuRow(const DefaultPopupMenuItem& item, int index, ModalRoute* route) : index_(index), route_(route), enabled_(item.enabled)
    {
        setObjectName(item.key.isEmpty() ? item.text : item.key);
        setMinimumHeight(item.height);
        setMinimumWidth(180);
        setAttribute(Qt::WA_Hover);
        setCursor(item.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Reachable by keyboard: Tab or the arrows move between the entries, Return chooses.
        if (item.enabled) setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(item.text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 20, 0);
        row->setSpacing(0);
        if (!item.icon.isNull()) {
            auto* icon = new QLabel;
            icon->setPixmap(item.icon.pixmap(22, 22, item.enabled ? QIcon::Normal : QIcon::Disabled));
            row->addWidget(icon);
            row->addSpacing(15);
        }
        // Adding it to the layout makes the row its parent, so a given content widget is deleted
        // with the row and cannot serve a second menu.
        QWidget* content = item.content;
        if (!content) {
            auto* l = new QLabel(item.text);
            l->setStyleSheet(item.enabled ? QStringLiteral("font-size: 14px;") : QStringLiteral("font-size: 14px; color: #9E9E9E;"));
            content = l;
        }
        row->addWidget(content, 1);
    }
    bool enabled() const { return enabled_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (enabled_ && e->button() == Qt::LeftButton) route_->closeWith(index_);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const int k = e->key();
        if (enabled_ && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)) {
            route_->closeWith(index_);
        } else if (k == Qt::Key_Down || k == Qt::Key_Up) {
            // Disabled rows keep the default of no focus, so with text entries A, disabled B and
            // C, Down on A goes straight to C.
            focusNextPrevChild(k == Qt::Key_Down);
        } else {
            QWidget::keyPressEvent(e);
            return;
        }
        e->accept();
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QWidget::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        update();
    }
    void paintEvent(QPaintEvent*) override;

private:
    int index_;
    ModalRoute* route_;
    bool enabled_;
};
}  // namespace

void MenuRow::paintEvent(QPaintEvent*)
{
    // Hover repaints come from WA_Hover and focus repaints from the two focus handlers; a disabled
    // row is never highlighted.
    if (!enabled_ || !(underMouse() || hasFocus())) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 12));
}

QCoro::Task<QVariant> showPopupMenu(QWidget* context, QList<DefaultPopupMenuItem> items, QPoint position)
{
    auto* r = new ModalRoute(context);
    r->setObjectName(QStringLiteral("popupMenu"));
    r->setDimmed(false);
    // The position is relative to the context: a context at (100, 40) in its window and a position
    // of (10, 20) anchor the menu at (110, 60).
    r->setPlacement(ModalRoute::Placement::anchored, context ? context->mapTo(context->window(), QPoint()) + position : position);
    auto* col = new QVBoxLayout(r->panel());
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(0);
    QWidget* primeiro = nullptr;
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* row = new MenuRow(items[i], int(i), r);
        if (!primeiro && row->enabled()) primeiro = row;
        col->addWidget(row);
    }
    // The layer takes the keys when it shows; the first entry that can be chosen has them.
    if (primeiro) QTimer::singleShot(0, primeiro, [primeiro] { primeiro->setFocus(Qt::PopupFocusReason); });
    const QVariant chosen = co_await r->showAndWait();
    // A dismissed menu gives a null variant. Index 0 is a non-null variant, so choosing the first
    // entry is not mistaken for that.
    if (chosen.isNull()) co_return QVariant();
    const auto& item = items[chosen.toInt()];
    if (!item.onTap) co_return QVariant();
    co_return co_await item.onTap();
}
