#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;
class SlideAnimation;

// The motion of a slidable row's action pane: over the first half of the row's slide the actions
// move from the pane's alignment (x, y), in fractions of their own size, to their place (linearly
// over that half); during the second half only the row moves. The row keeps the pane behind its
// content, so the actions seem uncovered by it.
class ActionPaneMotionBehavior : public QObject {
    Q_OBJECT
public:
    // The part of the slide over which the actions move.
    static constexpr double kIntervalEnd = 0.5;

    ActionPaneMotionBehavior(QPointF alignment, SlideAnimation* animation, QWidget* actions);

    // The actions' offset, in fractions of their size, at a value of the slide.
    static QPointF offsetAt(QPointF alignment, double slide);
    // At the slide's current value.
    QPointF offset() const;
    QPointF alignment() const { return alignment_; }
    // Places the actions inside their pane at the current offset.
    void apply();

private:
    QPointF alignment_;
    QPointer<SlideAnimation> animation_;
    QPointer<QWidget> actions_;
};
