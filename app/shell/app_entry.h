#pragma once

#include <memory>

#include <QStringList>

class QApplication;
class QMainWindow;

// Entry of the application library: the host program makes the application object through it
// (so uncaught errors of every event handler reach the error log) and hands over its window.
namespace app_entry {

QString applicationVersion();

// A QApplication whose event delivery logs and survives any escaping exception.
std::unique_ptr<QApplication> createApplication(int& argc, char** argv);

// Creates the plugin holder, then builds the root view inside `window`. Returns 0 when the
// application started.
int start(QMainWindow& window, const QStringList& arguments);

// Before the event loop ends: the root view and its timers go, the root bindings are released,
// background work is waited for and the shared database connection is closed.
void shutdown(QMainWindow& window);

// The root view alone; also used to rebuild the application after the database was replaced.
void buildRoot(QMainWindow& window);

}  // namespace app_entry
