/*
 * Turns route paths into pages on a stacked widget and keeps a page's modules started for as long
 * as the page is open. An opening walks the route tables from the root module, starts the modules
 * on the way and only then touches the page stack, so a path that fails leaves the stack as it
 * was. Pages under the same module prefix share one started module, which ends with the last page
 * holding it. Closing a page hands its result to whoever awaits the push that opened it.
 */
#include "shared/module/router.h"

#include <mutex>

#include <map>

#include <QApplication>
#include <QStackedWidget>
#include <QWidget>
#include <qcoro/qcorosignal.h>

// Carries a page's result to the waiting push. It is held by shared pointer, so it can outlive the
// stack entry it belongs to.
class Router::ResultSlot : public QObject {
    Q_OBJECT
public:
    bool done = false;
    QVariant value;
    void finish(const QVariant& v)
    {
        // The first result stands; later calls neither change it nor signal again.
        if (done) return;
        done = true;
        value = v;
        emit finished();
    }
signals:
    void finished();
};

// A started module, owned jointly by the entries opened through it. Releasing the last owner pops
// the scope, while the module object itself still exists.
struct Router::ActiveModule {
    std::shared_ptr<Module> module;
    QString prefix;
    Injector* injector = nullptr;
    BindingScope* scope = nullptr;
    ~ActiveModule()
    {
        // The scope stays null when start() throws; start() has already removed it then, and there
        // is nothing to pop.
        if (injector && scope) injector->popScope(*scope);
    }
};

struct Router::Entry {
    QString path;
    // Becomes null when the widget is deleted elsewhere, which is why showing and closing test it
    // first.
    QPointer<QWidget> page;
    std::vector<std::shared_ptr<ActiveModule>> modules;  // outermost first
    QString modulePrefix;                                 // of the innermost module
    std::shared_ptr<ResultSlot> result = std::make_shared<ResultSlot>();
};

namespace {
// The scope in which each router offers itself to the feature modules.
std::map<const Router*, BindingScope*>& routerScopes()
{
    static std::map<const Router*, BindingScope*> scopes;
    return scopes;
}
}  // namespace

Router::Router(QStackedWidget* host, Injector& injector, std::shared_ptr<Module> root, QObject* parent)
    : QObject(parent), host_(host), injector_(injector), root_(std::move(root))
{
    // The controllers of the feature modules take the router from the injector: a scope of its
    // own, above the root's (whose bindings exist before any router does).
    BindingScope& scope = injector_.pushScope("router");
    // The deleter does nothing: the injector only lends the router out and must not destroy it
    // when the scope is released.
    scope.add<Router>(BindingScope::Kind::LazySingleton,
                      [this](Injector&) { return std::shared_ptr<Router>(this, [](Router*) {}); });
    routerScopes()[this] = &scope;
    static quint64 serials = 0;
    serial_ = ++serials;
}

Router::~Router()
{
    while (!stack_.empty()) {
        auto e = std::move(stack_.back());
        stack_.pop_back();
        // Pushes still waiting complete with an empty value. The page is then deleted at once,
        // before the entry lets go of the modules whose bindings it may use.
        e->result->finish({});
        delete e->page.data();
    }
    if (auto it = routerScopes().find(this); it != routerScopes().end()) {
        injector_.popScope(*it->second);
        routerScopes().erase(it);
    }
}

BindingScope& Router::bindings() const { return *routerScopes().at(this); }

bool Router::holds(const QWidget* w) const { return w && host_ && (host_ == w || host_->isAncestorOf(w)); }

QWidget* Router::window() const { return host_ ? host_->window() : nullptr; }

Router* Router::of(const QWidget* w)
{
    // The map's order is the pointers', so the newest is looked for by the order of creation.
    Router* newest = nullptr;
    Router* sameWindow = nullptr;
    const QWidget* window = w ? w->window() : QApplication::activeWindow();
    for (const auto& [router, scope] : routerScopes()) {
        auto* r = const_cast<Router*>(router);
        if (r->holds(w)) return r;
        if (!sameWindow && window && r->host_ && r->host_->window() == window) sameWindow = r;
        if (!newest || r->serial_ > newest->serial_) newest = r;
    }
    // Reached when no page stack holds the widget. A widget that shares no window with a router
    // gives null; the newest router is the answer only when no widget was passed.
    if (sameWindow) return sameWindow;
    return w ? nullptr : newest;
}

// With the current page in the module at "/a", "./b" becomes "/a/b"; in the root module or with an
// empty stack it becomes "/b". Other paths come back unchanged.
QString Router::absolute(const QString& path) const
{
    if (!path.startsWith(QStringLiteral("./"))) return path;
    const QString prefix = stack_.empty() ? QString() : stack_.back()->modulePrefix;
    return prefix + QLatin1Char('/') + path.mid(2);
}

// Returns the running module for a prefix or starts one. The list holds weak pointers so that it
// does not keep modules alive; expired ones met on the way are dropped.
std::shared_ptr<Router::ActiveModule> Router::activate(const QString& prefix,
                                                       const std::function<std::shared_ptr<Module>()>& make)
{
    for (auto it = active_.begin(); it != active_.end();) {
        if (auto m = it->lock()) {
            if (m->prefix == prefix) return m;
            ++it;
        } else {
            it = active_.erase(it);
        }
    }
    auto m = std::make_shared<ActiveModule>();
    m->module = make();
    m->prefix = prefix;
    m->injector = &injector_;
    m->scope = &m->module->start(injector_, prefix.toStdString());
    // Listed only after a successful start, so a module that failed is made afresh next time.
    active_.push_back(m);
    return m;
}

std::unique_ptr<Router::Entry> Router::open(const QString& requested, const QVariantMap& args)
{
    const QString path = absolute(requested);
    if (!path.startsWith(QLatin1Char('/'))) throw RouteNotFoundException(QStringLiteral("Rota inválida: %1").arg(requested));
    auto entry = std::make_unique<Entry>();
    entry->path = path;
    std::vector<ModuleRoute> routes = root_->routes();
    QString rest = path.mid(1);
    QString prefix;
    // A module mounted at "/" is entered without using up a segment, once per level: it answers
    // the bare path and every segment its parent does not name (its own nested modules).
    bool enteredRootModuleHere = false;
    // For "/a/b/c" with a module at "a" and a page "b/c" in it: the first round has head "a",
    // enters the module and leaves rest "b/c"; the second finds the page by the whole rest. Each
    // round uses up a segment or sets the flag, so the walk ends.
    for (;;) {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QString head = slash < 0 ? rest : rest.left(slash);
        const ModuleRoute* found = nullptr;
        // A page of this module named by the whole rest, else a nested module named by the head.
        for (const ModuleRoute& r : routes) {
            QString name = r.path.startsWith(QLatin1Char('/')) ? r.path.mid(1) : r.path;
            if (r.page && name == rest) {
                found = &r;
                break;
            }
        }
        if (found) {
            RouteArgs routeArgs{path, args, &injector_};
            // The entry already holds the modules passed through, so the page factory can take its
            // controller from their bindings.
            entry->page = found->page(routeArgs);
            entry->modulePrefix = prefix;
            return entry;
        }
        const ModuleRoute* rootModule = nullptr;
        for (const ModuleRoute& r : routes) {
            if (!r.module) continue;
            QString name = r.path.startsWith(QLatin1Char('/')) ? r.path.mid(1) : r.path;
            if (name.isEmpty()) {
                // Only remembered for now: a module named by the head takes precedence, wherever
                // it stands in the table.
                if (!rootModule) rootModule = &r;
            } else if (name == head) {
                found = &r;
                break;
            }
        }
        if (found) {
            prefix += QLatin1Char('/') + head;
            // `found` points into `routes`, so its factory has to be used before `routes` is
            // replaced below.
            auto active = activate(prefix, found->module);
            entry->modules.push_back(active);
            routes = active->module->routes();
            rest = slash < 0 ? QString() : rest.mid(slash + 1);
            enteredRootModuleHere = false;
            continue;
        }
        if (!rootModule || enteredRootModuleHere)
            throw RouteNotFoundException(QStringLiteral("Rota não encontrada: %1").arg(path));
        enteredRootModuleHere = true;
        // The added slash gives this module a key of its own, "/a/" beside "/a". `prefix` stays as
        // it is, so "./" paths are not affected.
        auto active = activate(prefix + QLatin1Char('/'), rootModule->module);
        entry->modules.push_back(active);
        routes = active->module->routes();
    }
}

bool Router::resolves(const QString& requested) const { return resolvesIn(root_->routes(), absolute(requested)); }

namespace {
std::mutex applicationRoutesMutex;
std::function<std::vector<ModuleRoute>()>& applicationRoutes()
{
    static std::function<std::vector<ModuleRoute>()> routes;
    return routes;
}
}  // namespace

void Router::setApplicationRoutes(std::function<std::vector<ModuleRoute>()> routes)
{
    std::lock_guard lock(applicationRoutesMutex);
    applicationRoutes() = std::move(routes);
}

bool Router::resolvesInApplication(const QString& path)
{
    std::function<std::vector<ModuleRoute>()> routes;
    {
        std::lock_guard lock(applicationRoutesMutex);
        // Copied under the lock and called outside it: the function may then install routes itself
        // without blocking on this mutex.
        routes = applicationRoutes();
    }
    return routes && resolvesIn(routes(), path);
}

bool Router::resolvesIn(std::vector<ModuleRoute> routes, const QString& path)
{
    if (!path.startsWith(QLatin1Char('/'))) return false;
    QString rest = path.mid(1);
    bool enteredRootModuleHere = false;
    // The same walk as opening, with the modules made only to read their route tables. They live
    // to the end of the walk: the factories of their routes may use them.
    std::vector<std::shared_ptr<Module>> lidos;
    for (;;) {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QString head = slash < 0 ? rest : rest.left(slash);
        const ModuleRoute* rootModule = nullptr;
        const ModuleRoute* found = nullptr;
        for (const ModuleRoute& r : routes) {
            const QString name = r.path.startsWith(QLatin1Char('/')) ? r.path.mid(1) : r.path;
            // A page match wins at once, even over a nested module found earlier in the table, as
            // it does when opening.
            if (r.page && name == rest) return true;
            if (!r.module) continue;
            if (name.isEmpty()) {
                if (!rootModule) rootModule = &r;
            } else if (name == head && !found) {
                found = &r;
            }
        }
        if (found) {
            lidos.push_back(found->module());
            routes = lidos.back()->routes();
            rest = slash < 0 ? QString() : rest.mid(slash + 1);
            enteredRootModuleHere = false;
            continue;
        }
        if (!rootModule || enteredRootModuleHere) return false;
        enteredRootModuleHere = true;
        lidos.push_back(rootModule->module());
        routes = lidos.back()->routes();
    }
}

void Router::show(Entry& entry)
{
    if (!entry.page) return;
    // A page uncovered by a pop is still in the widget and is only made current again.
    if (host_->indexOf(entry.page) < 0) host_->addWidget(entry.page);
    host_->setCurrentWidget(entry.page);
    entry.page->setFocus();
}

void Router::close(std::unique_ptr<Entry> entry, const QVariant& result)
{
    if (entry->page) {
        host_->removeWidget(entry->page);
        // Deferred because the close may have been asked for by the page's own code, which must be
        // able to return first.
        entry->page->deleteLater();
    }
    // Keeps the slot alive past the reset, so the waiting push resumes after the entry has
    // released its modules.
    auto slot = entry->result;
    entry.reset();  // releases the modules no other page uses
    slot->finish(result);
}

void Router::navigate(const QString& path, const QVariantMap& args)
{
    // Opened while the old pages still stand: "./" resolves against the current one, and moving
    // from "/a/x" to "/a/y" keeps the module at "/a" and its singletons running.
    auto entry = open(path, args);
    const QString old = currentPath();
    std::vector<std::unique_ptr<Entry>> closing;
    // Nothing of the old stack is visible any more to code that runs while its pages close, the
    // topmost first.
    closing.swap(stack_);
    stack_.push_back(std::move(entry));
    show(*stack_.back());
    while (!closing.empty()) {
        auto e = std::move(closing.back());
        closing.pop_back();
        close(std::move(e), {});
    }
    for (auto* o : observers_) o->didReplace(path, old);
    emit stackChanged();
}

// The page is on screen before the first suspension. `path` and `args` are references that may be
// gone after the wait, so only the slot is read from then on.
QCoro::Task<QVariant> Router::push(const QString& path, const QVariantMap& args)
{
    auto entry = open(path, args);
    const QString previous = currentPath();
    std::shared_ptr<ResultSlot> slot = entry->result;
    const QString name = entry->path;
    stack_.push_back(std::move(entry));
    show(*stack_.back());
    for (auto* o : observers_) o->didPush(name, previous);
    emit stackChanged();
    // An observer or a stackChanged handler may have closed the page already; its signal would not
    // come again and the wait would never end.
    if (!slot->done) co_await qCoro(slot.get(), &ResultSlot::finished);
    co_return slot->value;
}

void Router::pushReplacement(const QString& path, const QVariantMap& args, const QVariant& result)
{
    auto entry = open(path, args);
    const QString old = currentPath();
    const QString name = entry->path;
    std::unique_ptr<Entry> replaced;
    // On an empty stack this is a plain opening, and observers get an empty old path.
    if (!stack_.empty()) {
        replaced = std::move(stack_.back());
        stack_.pop_back();
    }
    stack_.push_back(std::move(entry));
    show(*stack_.back());
    if (replaced) close(std::move(replaced), result);
    for (auto* o : observers_) o->didReplace(name, old);
    emit stackChanged();
}

bool Router::canPop() const { return stack_.size() > 1; }

void Router::pop(const QVariant& result)
{
    if (!canPop()) return;
    auto top = std::move(stack_.back());
    stack_.pop_back();
    const QString popped = top->path;
    // The page below is shown before the top one is removed, so the widget does not have to pick a
    // current page itself.
    show(*stack_.back());
    close(std::move(top), result);
    for (auto* o : observers_) o->didPop(popped, currentPath());
    emit stackChanged();
}

bool Router::maybePop()
{
    if (!canPop()) return false;
    // Only this back request asks the guard; pop() and popUntil() close without asking.
    if (auto* guard = dynamic_cast<IPopGuard*>(currentPage()); guard && !guard->podeSair()) return false;
    pop();
    return true;
}

// The test runs before each close: with "/", "/a", "/b" and a test for "/a", only "/b" is closed.
// Each close notifies the observers separately.
void Router::popUntil(const std::function<bool(const QString&)>& test)
{
    while (canPop() && !test(currentPath())) pop();
}

QString Router::currentPath() const { return stack_.empty() ? QString() : stack_.back()->path; }

// Bottom page first, the current one last.
QStringList Router::stackPaths() const
{
    QStringList out;
    for (const auto& e : stack_) out << e->path;
    return out;
}

QWidget* Router::currentPage() const { return stack_.empty() ? nullptr : stack_.back()->page.data(); }

#include "router.moc"
