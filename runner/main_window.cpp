#include "main_window.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tarmelo"));
    // Logical pixels: Qt applies the monitor's scale factor itself.
    resize(1280, 720);
    setMinimumSize(400, 480);
}
