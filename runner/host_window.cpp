#include "host_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

#include "shell/app_entry.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <dwmapi.h>

namespace {
// Dark title bar when Windows uses the dark theme for applications.
void applySystemTheme(HWND window)
{
    DWORD light = 1;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0;
    DwmSetWindowAttribute(window, 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof(dark));
}
}  // namespace
#endif

HostWindow::HostWindow(QuitQuestion askQuit, QWidget* parent) : QMainWindow(parent), askQuit_(std::move(askQuit))
{
    setWindowTitle(title());
    // Logical pixels: Qt's high-DPI scaling gives the physical size of the monitor's scale.
    setGeometry(10, 10, 1280, 720);
    setMinimumSize(400, 480);
#ifdef Q_OS_WIN
    applySystemTheme(reinterpret_cast<HWND>(winId()));
#endif
}

QString HostWindow::title() { return QStringLiteral("Tarmelo ") + app_entry::applicationVersion(); }

std::unique_ptr<QMessageBox> HostWindow::makeQuitQuestion(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Sair"),
                                             QStringLiteral("Tem certeza que deseja sair do sistema?"),
                                             QMessageBox::NoButton, parent);
    // Own texts: the standard buttons would read "Yes"/"No" without Qt's translations.
    box->addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton* nao = box->addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box->setDefaultButton(nao);
    box->setEscapeButton(nao);
    return box;
}

bool HostWindow::askQuitWithMessageBox(QWidget* parent)
{
    const std::unique_ptr<QMessageBox> box = makeQuitQuestion(parent);
    box->exec();
    return box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::YesRole;
}

void HostWindow::bringToFront()
{
    if (!ready_) return;
    showNormal();
    raise();
    activateWindow();
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // The window stays until the event loop has ended; the program then tears it down.
    event->ignore();
    if (askQuit_ && askQuit_(this)) QCoreApplication::exit(0);
}

#ifdef Q_OS_WIN
bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == 0x0320 /* WM_DWMCOLORIZATIONCOLORCHANGED */) applySystemTheme(msg->hwnd);
    return QMainWindow::nativeEvent(eventType, message, result);
}
#endif
