/*
 * Prepares the process, collects the arguments, creates the application object and hands over to
 * runHost, whose result becomes the exit code. The allocator is prepared before anything else.
 */
#include <QApplication>

#include "host_main.h"
#include "shared/classes/memoria_processo.h"
#include "shell/app_entry.h"

int main(int argc, char* argv[])
{
    memoria_processo::prepararAlocador();
#ifdef Q_OS_WIN
    host_windows::attachConsole();
    host_windows::initialiseCom();
    // Taken from the wide command line, since argv is limited to the ANSI code page.
    const QStringList arguments = host_windows::commandLineArguments();
#else
    // Read before the application object takes its own options out of argv.
    const QStringList arguments = argumentsAfterProgram(argc, argv);
#endif
    auto application = app_entry::createApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarmelo"));
    QApplication::setApplicationVersion(app_entry::applicationVersion());
    const int rc = runHost(*application, arguments, defaultHostHooks());
#ifdef Q_OS_WIN
    host_windows::uninitialiseCom();
#endif
    return rc;
}
