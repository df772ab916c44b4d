/*
 * Keeps a pane's actions in step with the slide animation: each value change recomputes the offset
 * and moves the widget. The object is a child of the actions and is deleted with them.
 */
#include "shared/components/slidable/action_pane_motion_behavior.h"

#include <cmath>

#include <QWidget>

#include "shared/components/slidable/slide_animation.h"

ActionPaneMotionBehavior::ActionPaneMotionBehavior(QPointF alignment, SlideAnimation* animation, QWidget* actions)
    : QObject(actions), alignment_(alignment), animation_(animation), actions_(actions)
{
    if (animation) connect(animation, &SlideAnimation::valueChanged, this, [this] { apply(); });
    apply();
}

QPointF ActionPaneMotionBehavior::offsetAt(QPointF alignment, double slide)
{
    if (!std::isfinite(slide)) slide = 0.0;
    // For alignment (1, 0), slide 0.25 gives t 0.5 and offset (0.5, 0), which is x 100 in a
    // 200-wide pane.
    const double t = qBound(0.0, slide / kIntervalEnd, 1.0);
    return alignment * (1.0 - t);
}

QPointF ActionPaneMotionBehavior::offset() const { return offsetAt(alignment_, animation_ ? animation_->value() : 0.0); }

void ActionPaneMotionBehavior::apply()
{
    if (!actions_ || !actions_->parentWidget()) return;
    const QSize pane = actions_->parentWidget()->size();
    const QPointF o = offset();
    actions_->setGeometry(QRect(QPoint(int(std::lround(o.x() * pane.width())), int(std::lround(o.y() * pane.height()))), pane));
}
