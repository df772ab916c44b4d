#pragma once

#include <memory>

#include <QMainWindow>
#include <QSize>

#include "app_widget.h"
#include "component_test.h"
#include "shared/module/module.h"
#include "shared/module/router.h"

// The real root view over a root module in a window of its own: what every screen test starts.
// `stop` (also on destruction) closes the open dialogs, takes the view down and releases the
// root's bindings.
class RootView {
public:
    RootView() = default;
    RootView(const RootView&) = delete;
    RootView& operator=(const RootView&) = delete;
    ~RootView() { stop(); }

    void start(std::shared_ptr<Module> root, QSize size = QSize(1100, 700))
    {
        root_ = std::move(root);
        scope_ = &root_->start(injector, "root");
        widget = new AppWidget(injector, root_, &window);
        window.setCentralWidget(widget);
        window.resize(size);
        window.show();
        // The start-up page ("/") goes on to the first screen once it has read the machine.
        waitUntil([&] { return router().currentPath() != QStringLiteral("/"); }, 5000);
    }
    void stop()
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        if (!scope_) return;
        settle();
        window.setCentralWidget(nullptr);
        widget = nullptr;
        injector.popScope(*scope_);
        scope_ = nullptr;
    }
    bool started() const { return scope_ != nullptr; }
    Router& router() { return widget->router(); }
    // Saves the window to <dir>/<name>.png, the screenshot folder of the run when one is set.
    void shot(const QString& name, const QString& fallbackDir)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        window.grab().save((dir.isEmpty() ? fallbackDir : dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    Injector injector;
    QMainWindow window;
    AppWidget* widget = nullptr;

private:
    std::shared_ptr<Module> root_;
    BindingScope* scope_ = nullptr;
};
