#pragma once

#include <memory>

class QWidget;

// The window the full-screen switch acts on, and where its toast appears.
class IFullscreenHost {
public:
    virtual ~IFullscreenHost() = default;
    // Throws when the window cannot change.
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual void showToast() = 0;
};

class FullscreenPlugin {
public:
    virtual ~FullscreenPlugin() = default;
    // Switches to the opposite of `isFullScreen()`; a failed switch leaves the state as it was.
    virtual void toggle() = 0;
    virtual bool isFullScreen() const = 0;
    static FullscreenPlugin& instance();

private:
    static std::unique_ptr<FullscreenPlugin> setPlatform();
};

// Keeps the last state it asked for, not what the window reports.
class FullscreenPluginDesktop : public FullscreenPlugin {
public:
    explicit FullscreenPluginDesktop(IFullscreenHost& host) : host_(host) {}
    void toggle() override;
    bool isFullScreen() const override { return isFullScreen_; }

private:
    IFullscreenHost& host_;
    bool isFullScreen_ = false;
};

// The application's main window (the first top-level QMainWindow).
class MainWindowFullscreenHost : public IFullscreenHost {
public:
    void setFullScreen(bool fullScreen) override;
    void showToast() override;
};

namespace Toast {
// "Pressione F11 para sair da tela cheia." for 4 seconds at the bottom of `host`.
QWidget* show(QWidget* host);
}  // namespace Toast
