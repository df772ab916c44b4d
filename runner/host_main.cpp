/*
 * Runs the host from the single-instance lock to the event loop. The hooks supply the view and the
 * quit question, so the same sequence works with replacements.
 */
#include "host_main.h"

#include <exception>

#include <QApplication>

#include "host_window.h"
#include "shell/app_entry.h"
#include "single_instance.h"

HostHooks defaultHostHooks()
{
    HostHooks hooks;
    hooks.start = [](QMainWindow& window, const QStringList& arguments) { return app_entry::start(window, arguments); };
    hooks.askQuit = &HostWindow::askQuitWithMessageBox;
    return hooks;
}

QStringList argumentsAfterProgram(int argc, char** argv)
{
    QStringList out;
    for (int i = 1; i < argc; ++i) out << QString::fromUtf8(argv[i]);
    return out;
}

int runHost(QApplication& application, const QStringList& arguments, const HostHooks& hooks)
{
    // Declared before the window, so it is destroyed after it and the lock outlasts the window.
    SingleInstance instance(hooks.runtimeDir);
    if (!instance.acquire()) {
        instance.activateRunning();
        return 1;
    }

    HostWindow window(hooks.askQuit);
    QObject::connect(&instance, &SingleInstance::activateRequested, &window, &HostWindow::bringToFront);

    int rc = 1;
    try {
        rc = hooks.start ? hooks.start(window, arguments) : 1;
    } catch (const std::exception&) {
        rc = 1;
    } catch (...) {
        rc = 1;
    }
    // The quit handler is connected only after a successful start, so a failed one has to shut
    // down here.
    if (rc != 0) {
        app_entry::shutdown(window);
        return 1;
    }

    QObject::connect(&application, &QCoreApplication::aboutToQuit, &window, [&window] { app_entry::shutdown(window); });
    window.show();
    // Activation requests are ignored until this call.
    window.markReady();
    if (QWidget* view = window.centralWidget()) view->setFocus(Qt::ActiveWindowFocusReason);
    return QApplication::exec();
}
