#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include "shared/module/module.h"

class QStackedWidget;

// Told of every change of the page stack; route names are the full paths.
class RouteObserver {
public:
    virtual ~RouteObserver() = default;
    virtual void didPush(const QString& route, const QString& previous) = 0;
    virtual void didPop(const QString& route, const QString& below) = 0;
    virtual void didReplace(const QString& route, const QString& old) = 0;
};

// A page that may refuse to be closed by Escape or a back request (unsaved changes).
class IPopGuard {
public:
    virtual ~IPopGuard() = default;
    virtual bool podeSair() = 0;
};

class RouteNotFoundException : public AppException {
public:
    using AppException::AppException;
};

// The page stack of the main window. A feature module's bindings are started when the first of
// its routes is opened and released when the last one leaves the stack.
class Router : public QObject {
    Q_OBJECT
public:
    Router(QStackedWidget* host, Injector& injector, std::shared_ptr<Module> root, QObject* parent = nullptr);
    ~Router() override;

    // Replaces the whole stack by the page of `path`.
    void navigate(const QString& path, const QVariantMap& args = {});
    // Opens `path` over the current page; completes with what the page pops with.
    QCoro::Task<QVariant> push(const QString& path, const QVariantMap& args = {});
    // Opens `path` in place of the current page, which completes with `result`.
    void pushReplacement(const QString& path, const QVariantMap& args = {}, const QVariant& result = {});
    // Closes the current page with a result; the first page is never closed.
    void pop(const QVariant& result = {});
    // A back request: closes the current page unless it refuses; false when nothing closed.
    bool maybePop();
    bool canPop() const;
    // Closes pages until the test accepts the route on top (or one page is left).
    void popUntil(const std::function<bool(const QString& route)>& test);

    QString currentPath() const;
    QStringList stackPaths() const;
    QWidget* currentPage() const;
    void addObserver(RouteObserver* observer) { observers_.push_back(observer); }

    // Resolves "./page" against the module of the current page.
    QString absolute(const QString& path) const;
    // Whether `path` names a page of the route tables, without starting any module.
    bool resolves(const QString& path) const;
    // The same walk over given route tables, for an absolute path.
    static bool resolvesIn(std::vector<ModuleRoute> routes, const QString& path);
    // The application's route tables as its root module mounts them: the root installs them when
    // the library loads, so a screen can tell that a path exists before any router is made.
    static void setApplicationRoutes(std::function<std::vector<ModuleRoute>()> routes);
    static bool resolvesInApplication(const QString& path);
    // The scope in which the router offers itself; the root view adds what it hosts there.
    BindingScope& bindings() const;
    // True when `w` lies in this router's page stack (a page or a widget on one).
    bool holds(const QWidget* w) const;
    // The window the page stack is shown in.
    QWidget* window() const;

    // The router whose page stack holds `w`, else the one in w's window; without a widget, the
    // one in the active window, else the newest. Null when none fits.
    static Router* of(const QWidget* w = nullptr);

signals:
    void stackChanged();

private:
    struct ActiveModule;
    struct Entry;
    class ResultSlot;

    std::unique_ptr<Entry> open(const QString& path, const QVariantMap& args);
    void show(Entry& entry);
    void close(std::unique_ptr<Entry> entry, const QVariant& result);
    std::shared_ptr<ActiveModule> activate(const QString& prefix, const std::function<std::shared_ptr<Module>()>& make);

    QPointer<QStackedWidget> host_;
    Injector& injector_;
    std::shared_ptr<Module> root_;
    std::vector<std::unique_ptr<Entry>> stack_;
    std::vector<std::weak_ptr<ActiveModule>> active_;
    std::vector<RouteObserver*> observers_;
    quint64 serial_ = 0;
};
