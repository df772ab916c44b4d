#pragma once

class QAbstractScrollArea;
class QWheelEvent;

namespace utilvano {

// Lets the mouse drag a list or scroll view as a finger would on a touch screen, with the
// content springing back at its ends; touch keeps working.
void enableDragScroll(QAbstractScrollArea* area);

// A plain wheel turned over a horizontal-only list scrolls it sideways. Returns whether the
// event was used.
bool scrollHorizontallyByWheel(QAbstractScrollArea* area, const QWheelEvent* event);

}  // namespace utilvano
