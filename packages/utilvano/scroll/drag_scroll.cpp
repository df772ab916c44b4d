/*
 * Gives scroll areas mouse dragging with elastic ends through QScroller, and turns a vertical
 * wheel into sideways movement where only the horizontal bar has a range.
 */
#include "utilvano/scroll/drag_scroll.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QWheelEvent>

namespace utilvano {

void enableDragScroll(QAbstractScrollArea* area)
{
    if (!area) return;
    QWidget* viewport = area->viewport();
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    // This is a copy, so changes count only once it is set back on the scroller.
    QScrollerProperties props = scroller->scrollerProperties();
    const QVariant always = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn);
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, always);
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, always);
    scroller->setScrollerProperties(props);
}

bool scrollHorizontallyByWheel(QAbstractScrollArea* area, const QWheelEvent* event)
{
    if (!area || !event) return false;
    QScrollBar* horizontal = area->horizontalScrollBar();
    const bool onlyHorizontal = horizontal->maximum() > 0 && area->verticalScrollBar()->maximum() == 0;
    // A positive delta lowers the bar's value: 120 with a single step of 20 moves it back by 60.
    // Multiplying before dividing lets a fine delta of 30 still give 15.
    const int delta = event->angleDelta().y();
    if (!onlyHorizontal || delta == 0 || event->angleDelta().x() != 0) return false;
    // One notch (120) moves three steps, as a vertical list would.
    horizontal->setValue(horizontal->value() - delta * 3 * horizontal->singleStep() / 120);
    return true;
}

}  // namespace utilvano
