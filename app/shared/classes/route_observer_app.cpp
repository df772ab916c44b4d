/*
 * Hands the recorder the route left on top (the pushed one, the one under a popped one, the
 * replacement), 10 ms after the router's notification.
 */
#include "shared/classes/route_observer_app.h"

#include <QTimer>

void RouteObserverApp::recordLater(const QString& route)
{
    // The timer holds a copy, so it can fire after this observer is gone.
    auto record = record_;
    QTimer::singleShot(10, [record, route] {
        try {
            record(route);
        } catch (...) {
            // The global state may be gone while the window closes.
        }
    });
}

void RouteObserverApp::didPush(const QString& route, const QString&) { recordLater(route); }
void RouteObserverApp::didPop(const QString&, const QString& below) { recordLater(below); }
void RouteObserverApp::didReplace(const QString& route, const QString&) { recordLater(route); }
