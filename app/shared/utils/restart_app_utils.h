#pragma once

class QMainWindow;

// Rebuilds the view tree from its root (after a restore or a repair replaced the database).
// Every screen is disposed first; the plugin holder and the database connection stay.
// `restart()` finds the main window now and rebuilds it on the next turn of the event loop, so
// the screen that asked has returned first; `restart(window)` rebuilds at once.
namespace RestartAppUtils {
void restart();
void restart(QMainWindow& window);
}  // namespace RestartAppUtils
