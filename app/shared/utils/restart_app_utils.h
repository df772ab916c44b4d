#pragma once

#include <functional>

class QMainWindow;

// Rebuilds the view tree from its root (after a restore or a repair replaced the database).
// Every screen is disposed first; the plugin holder and the database connection stay.
// `restart()` finds the main window now and rebuilds it on the next turn of the event loop, so
// the screen that asked has returned first; `restart(window)` rebuilds at once.
namespace RestartAppUtils {
void restart();
void restart(QMainWindow& window);
// What builds the root view in a window: the entry point installs it, as only it knows the root.
void setRebuild(std::function<void(QMainWindow&)> rebuild);
}  // namespace RestartAppUtils
