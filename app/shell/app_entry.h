#pragma once

#include <QStringList>

class QMainWindow;

// Entry of the application library: the host program creates the main window and hands it
// over together with its command-line arguments; the library fills the window.
namespace app_entry {

QString applicationVersion();

// Creates the plugin holder, then builds the root view inside `window`. Returns 0 when the
// application started.
int start(QMainWindow& window, const QStringList& arguments);

// The root view alone; also used to rebuild the application after the database was replaced.
void buildRoot(QMainWindow& window);

}  // namespace app_entry
