#include <QApplication>

#include "main_window.h"
#include "shell/app_entry.h"

int main(int argc, char* argv[])
{
    auto application = app_entry::createApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarmelo"));
    QApplication::setApplicationVersion(app_entry::applicationVersion());

    MainWindow window;
    if (const int rc = app_entry::start(window, QApplication::arguments()); rc != 0) return rc;
    window.show();
    return QApplication::exec();
}
