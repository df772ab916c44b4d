#pragma once

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QVariant>
#include <qcoro/qcorotask.h>

// A modal layer over the whole window: a barrier (dimmed or clear) and a panel placed in the
// centre, at the bottom or at a point. Drawn inside the window rather than as a separate
// window, so it dims the page under it and a tap on the barrier can dismiss it. Closing with
// a result ends `exec` with that result; a dismissal ends it with a null QVariant.
class ModalRoute : public QDialog {
    Q_OBJECT
public:
    // `end`: a drawer of the panel width, the window's full height, at its right edge.
    enum class Placement { center, bottom, anchored, end };

    explicit ModalRoute(QWidget* context);
    ~ModalRoute() override;

    QFrame* panel() const { return panel_; }
    void setPlacement(Placement placement, QPoint anchor = {});
    void setBarrierDismissible(bool v) { barrierDismissible_ = v; }
    bool barrierDismissible() const { return barrierDismissible_; }
    void setDimmed(bool v) { dimmed_ = v; }
    // A fixed panel width; otherwise the panel's natural width, within the window.
    void setPanelWidth(int width) { panelWidth_ = width; }
    // Dismissed as soon as another page covers the one it was opened over (a drawer whose entry
    // opened a page); otherwise it waits over the window.
    void setDismissedWhenCovered(bool v) { dismissedWhenCovered_ = v; }

    // Shows the layer and completes when it closes, with its result; it deletes itself later.
    QCoro::Task<QVariant> showAndWait();
    void closeWith(const QVariant& result);
    void dismiss() { closeWith(QVariant()); }
    bool isClosed() const { return closed_; }
    // The page's widget that gets the keys back when the layers over it close.
    QWidget* pageFocus() const { return pageFocus_; }
    // The tap on the barrier (also Escape): dismisses when allowed.
    void tapOutside();

    // The layers open now, bottom first; the top one takes the keys.
    static QList<ModalRoute*> openRoutes();
    static ModalRoute* top();
    // The layer a widget lives in.
    static ModalRoute* of(QWidget* widget);

signals:
    void closedWith(const QVariant& result);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void layoutPanel();
    // Where the keys go once the layer closes: what had them before it opened, else the page
    // under it, never the bare window (where no page listens to them).
    void restoreFocus();
    // Lets a frame size its parts before the panel is placed.
    virtual void beforeLayout() {}

private:
    QFrame* panel_;
    QPointer<QWidget> context_;
    QPointer<QWidget> focusBefore_;
    // The widget of the page under every layer that takes the keys (the page's own listener).
    QPointer<QWidget> pageFocus_;
    Placement placement_ = Placement::center;
    QPoint anchor_;
    bool barrierDismissible_ = true;
    bool dimmed_ = true;
    bool closed_ = false;
    bool dismissedWhenCovered_ = false;
    int panelWidth_ = 0;
    QVariant result_;
};
