#pragma once

#include <functional>

#include "shared/module/router.h"

// Keeps the global state's current route equal to the page on top, a moment after each change
// (never during the router's own notification).
class RouteObserverApp : public RouteObserver {
public:
    explicit RouteObserverApp(std::function<void(const QString&)> record) : record_(std::move(record)) {}
    void didPush(const QString& route, const QString& previous) override;
    void didPop(const QString& route, const QString& below) override;
    void didReplace(const QString& route, const QString& old) override;

private:
    void recordLater(const QString& route);
    std::function<void(const QString&)> record_;
};
