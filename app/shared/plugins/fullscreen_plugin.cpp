/*
 * Switches the application's main window in and out of full screen and shows a short hint on the
 * way in. `toggle()` asks the host for the change, then records it, and the host looks up the main
 * window afresh on each call, so no window pointer is kept between calls. The toast is a child
 * label of that window which follows its resizes and deletes itself after a timer.
 */
#include "shared/plugins/fullscreen_plugin.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include "shared/exceptions/app_exception.h"

void FullscreenPluginDesktop::toggle()
{
    // The flag is stored only after the host returns, so an exception from `setFullScreen` skips
    // both the flag and the toast. The toast appears on entering only.
    const bool next = !isFullScreen_;
    host_.setFullScreen(next);
    isFullScreen_ = next;
    if (next) host_.showToast();
}

namespace {

QMainWindow* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* mw = qobject_cast<QMainWindow*>(w)) return mw;
    return nullptr;
}

}  // namespace

// Qt's own window call does the native work on Windows and on Linux alike.
void MainWindowFullscreenHost::setFullScreen(bool fullScreen)
{
    QMainWindow* window = mainWindow();
    if (!window) throw AppException(QStringLiteral("Janela principal não encontrada."));
    if (fullScreen)
        window->showFullScreen();
    else
        window->showNormal();
}

void MainWindowFullscreenHost::showToast()
{
    if (QMainWindow* window = mainWindow()) Toast::show(window);
}

FullscreenPlugin& FullscreenPlugin::instance()
{
    static const std::unique_ptr<FullscreenPlugin> one = setPlatform();
    return *one;
}

std::unique_ptr<FullscreenPlugin> FullscreenPlugin::setPlatform()
{
    // The plugin keeps a reference to this host, so it must outlive the plugin. Being static and
    // finished before `one` in `instance()`, it is destroyed after it.
    static MainWindowFullscreenHost host;
    return std::make_unique<FullscreenPluginDesktop>(host);
}

namespace Toast {
namespace {

// Stays centred at the bottom while the window is still growing to full screen.
class ToastLabel : public QLabel {
public:
    ToastLabel(const QString& text, QWidget* host) : QLabel(text, host)
    {
        host->installEventFilter(this);
    }

    void place()
    {
        const QWidget* host = parentWidget();
        move((host->width() - width()) / 2, host->height() - height() - 48);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt has already updated the host's size when it delivers the resize event, so `place()`
        // reads the new one. Returning false lets the host handle the event as well.
        if (watched == parent() && event->type() == QEvent::Resize) place();
        return false;
    }
};

}  // namespace

QWidget* show(QWidget* host)
{
    auto* toast = new ToastLabel(QStringLiteral("Pressione F11 para sair da tela cheia."), host);
    toast->setObjectName(QStringLiteral("toast"));
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    toast->setStyleSheet(QStringLiteral(
        "#toast { background: #424242; color: white; border-radius: 18px; padding: 10px 22px; font-size: 14px; }"));
    // The label needs its final size first, because `place()` centres with it: a 300 by 40 label
    // in a 1280 by 800 host goes to x 490, y 712.
    toast->adjustSize();
    toast->place();
    toast->show();
    toast->raise();
    // With the toast as the receiver, the timer does nothing if the host has already deleted its
    // child.
    QTimer::singleShot(4000, toast, &QObject::deleteLater);
    return toast;
}

}  // namespace Toast
