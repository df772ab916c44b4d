#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QApplication;
class QMainWindow;
class QWidget;

// The host program without its `main`: tests run it with their own start and question.
struct HostHooks {
    // Builds the application view inside the window; 0 when it started.
    std::function<int(QMainWindow&, const QStringList&)> start;
    std::function<bool(QWidget*)> askQuit;
    QString runtimeDir;  // empty: the user's runtime folder
};
HostHooks defaultHostHooks();

// 0 after a normal close; 1 when another instance runs or the view could not be built.
int runHost(QApplication& application, const QStringList& arguments, const HostHooks& hooks);

// The arguments after the program path, exactly as given (UTF-8).
QStringList argumentsAfterProgram(int argc, char** argv);

#ifdef Q_OS_WIN
namespace host_windows {
void attachConsole();  // the parent's console, or a new one under a debugger
void initialiseCom();
void uninitialiseCom();
// Raise std::overflow_error / std::runtime_error with the texts of the conversion failures.
std::string wideToUtf8(const wchar_t* text);
std::wstring utf8ToWide(const std::string& text);
QStringList commandLineArguments();
}  // namespace host_windows
#endif
