#pragma once

class QMainWindow;

// Rebuilds the view tree from its root (after a restore or a repair replaced the database).
// Every screen is disposed first; the plugin holder and the database connection stay.
namespace RestartAppUtils {
void restart();
void restart(QMainWindow& window);
}  // namespace RestartAppUtils
