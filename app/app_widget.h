#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "shared/classes/toast_host.h"
#include "shared/stores/observable.h"

class AppController;
class BannerWidget;
class QLabel;
class QStackedWidget;
class Router;
class RouteObserverApp;
class Module;
class Injector;

// The root view: the page stack, the corner ribbons, the toasts and the global keys (Escape, F11,
// Ctrl+Shift+N to the newest notification banner).
class AppWidget : public QWidget, public IToastHost {
    Q_OBJECT
public:
    AppWidget(Injector& injector, std::shared_ptr<Module> root, QWidget* parent = nullptr);
    ~AppWidget() override;

    Router& router() { return *router_; }
    AppController& controller() { return *controller_; }
    BannerWidget& banner() { return *banner_; }
    void showToast(const QString& text, int durationMs = 2300) override;
    // Switches full screen; replaced by the platform's full-screen service where there is one.
    std::function<void()> toggleFullScreen;

    // The running root view, for code without a screen of its own.
    static AppWidget* instance();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateRibbons();
    void applyTheme();

    std::shared_ptr<AppController> controller_;
    QStackedWidget* pages_ = nullptr;
    BannerWidget* banner_ = nullptr;
    QPointer<QLabel> toast_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<RouteObserverApp> observer_;
    std::vector<std::unique_ptr<Reaction<bool>>> ribbonReactions_;
    std::unique_ptr<Reaction<QString>> themeReaction_;
};
