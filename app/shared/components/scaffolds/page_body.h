#pragma once

class QWidget;

// The body of a page under its app bar: a column centred in the window, at most `maxWidth`
// wide, that scrolls vertically when the window is short and never sideways, so the page's
// content stays inside the window at any size down to the minimum.
namespace PageBody {

// Returns the scroll area to put under the app bar; `column` receives the widget to fill, which
// already has a vertical layout.
QWidget* scrollable(QWidget* parent, QWidget*& column, int maxWidth = 480, bool centredVertically = true);

}  // namespace PageBody
