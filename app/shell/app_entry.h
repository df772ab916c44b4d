#pragma once

#include <QStringList>

class QMainWindow;

// Entry of the application library: the host program creates the main window and hands it
// over together with its command-line arguments; the library fills the window.
namespace app_entry {

QString applicationVersion();

// Builds the root view inside `window`. Returns 0 when the application started.
int start(QMainWindow& window, const QStringList& arguments);

}  // namespace app_entry
