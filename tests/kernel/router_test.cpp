/*
 * Drives a router that turns paths into pages on a QStackedWidget, walking the route tables of
 * nested modules. Pushing hands back a task that completes with the value the page is popped or
 * replaced with, and the tests process events before reading it. A module starts when one of its
 * routes first enters the stack and is disposed when the last one leaves, which the tests follow
 * through a shared Counter. The closing test needs no router: it checks how paths are built and
 * matched as text.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "shared/classes/routing.h"
#include "shared/module/router.h"
#include "qt_printers.h"

namespace {

// Page builder shared by the route tables. The text holds the path and the object name holds the
// "nome" argument, so a test can read back from the page what the router passed in. Without that
// argument the name is empty.
QWidget* label(const RouteArgs& a)
{
    auto* l = new QLabel(a.path);
    l->setObjectName(a.data.value(QStringLiteral("nome")).toString());
    return l;
}

struct Counter {
    int started = 0;
    int disposed = 0;
};

// Stands for a module's lifetime: its constructor counts a start and dispose() counts an end.
struct Marker : IDisposable {
    explicit Marker(Counter& c) : c(c) { ++c.started; }
    void dispose() override { ++c.disposed; }
    Counter& c;
};

class OperadorModule : public Module {
public:
    explicit OperadorModule(Counter& c) : c(c) {}
    // Bound eagerly because nothing ever asks for a Marker; a lazy binding would not be created
    // and the counter would stay at 0.
    void binds(Injector& i) override { i.bindSingleton<Marker>([this] { return std::make_shared<Marker>(c); }); }
    std::vector<ModuleRoute> routes() const override
    {
        // These names are relative to wherever the module is mounted; under "operador", "login"
        // answers to "/operador/login".
        return {ModuleRoute::child(QStringLiteral("/"), label), ModuleRoute::child(QStringLiteral("login"), label),
                ModuleRoute::child(QStringLiteral("cadastro"), label)};
    }
    Counter& c;
};

class Root : public Module {
public:
    explicit Root(Counter& c) : c(c) {}
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), label),
                ModuleRoute::nested(QStringLiteral("operador"), [this] { return std::make_shared<OperadorModule>(c); })};
    }
    Counter& c;
};

struct Recorder : RouteObserver {
    std::vector<std::string> events;
    void didPush(const QString& r, const QString&) override { events.push_back("push " + r.toStdString()); }
    void didPop(const QString& r, const QString& below) override
    {
        events.push_back("pop " + r.toStdString() + " > " + below.toStdString());
    }
    void didReplace(const QString& r, const QString&) override { events.push_back("replace " + r.toStdString()); }
};

class RouterTest : public ::testing::Test {
protected:
    Counter counter;
    Injector injector;
    QStackedWidget host;
    std::shared_ptr<Root> root = std::make_shared<Root>(counter);
    // Declared after host, injector and root because it is initialised from them: members are
    // built in declaration order and destroyed in reverse, so the router goes before what it uses.
    Router router{&host, injector, root};
    Recorder recorder;
    void SetUp() override { router.addObserver(&recorder); }
};

}  // namespace

TEST_F(RouterTest, PushGivesBackWhatThePagePopsWith)
{
    router.navigate(QStringLiteral("/"));
    std::optional<QVariant> result;
    auto task = router.push(route().module(QStringLiteral("operador")).page(QStringLiteral("login")).to(),
                            {{QStringLiteral("nome"), QStringLiteral("login")}});
    // Runs when the page is popped, so result stays empty until then.
    task.then([&](QVariant v) { result = v; });
    EXPECT_EQ(router.currentPath(), QStringLiteral("/operador/login"));
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("login"));
    EXPECT_EQ(host.currentWidget(), router.currentPage());
    EXPECT_FALSE(result.has_value());
    router.pop(42);
    QCoreApplication::processEvents();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toInt(), 42);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/"));
    // The first navigate is reported as a replacement although nothing was on the stack, and the
    // pop also names the page that comes back into view.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"replace /", "push /operador/login", "pop /operador/login > /"}));
}

TEST_F(RouterTest, AModuleLivesWhileOneOfItsRoutesIsOnTheStack)
{
    router.navigate(QStringLiteral("/"));
    router.push(QStringLiteral("/operador/"));
    // A path starting with "./" is resolved against the current module: from "/operador/" it
    // becomes "/operador/cadastro".
    router.push(QStringLiteral("./cadastro"));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/operador/cadastro"));
    // The second route joined the running module instead of starting another.
    EXPECT_EQ(counter.started, 1);
    router.pop();
    // "/operador/" is still on the stack and keeps the module alive; the next pop removes its last
    // route.
    EXPECT_EQ(counter.disposed, 0);
    router.pop();
    EXPECT_EQ(counter.disposed, 1);
    router.pop();  // the first page is never closed
    EXPECT_EQ(router.stackPaths(), QStringList{QStringLiteral("/")});
}

TEST_F(RouterTest, ReplacementPopUntilAndNavigate)
{
    router.navigate(QStringLiteral("/"));
    router.push(QStringLiteral("/operador/"));
    std::optional<QVariant> replaced;
    router.push(QStringLiteral("/operador/login")).then([&](QVariant v) { replaced = v; });
    // The third argument is the result for the page being replaced, so the task of the earlier
    // push completes as if that page had been popped with it.
    router.pushReplacement(QStringLiteral("/operador/cadastro"), {}, QStringLiteral("trocada"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced->toString(), QStringLiteral("trocada"));
    EXPECT_EQ(router.stackPaths(), (QStringList{QStringLiteral("/"), QStringLiteral("/operador/"), QStringLiteral("/operador/cadastro")}));
    // The predicate matches "/operador/" but not "/operador/cadastro", so one page is popped and
    // the module's first page stays.
    router.popUntil(route().module(QStringLiteral("operador")).withRoute());
    EXPECT_EQ(router.currentPath(), QStringLiteral("/operador/"));
    // Clears the whole stack and leaves one page. Releasing the old routes before claiming the new
    // one would dispose the module and start it again, and started would become 2.
    router.navigate(QStringLiteral("/operador/login"));
    EXPECT_EQ(router.stackPaths(), QStringList{QStringLiteral("/operador/login")});
    EXPECT_EQ(counter.started, 1);  // the module stayed in use throughout
    EXPECT_THROW(router.navigate(QStringLiteral("/nada")), RouteNotFoundException);
}

TEST_F(RouterTest, AGuardedPageRefusesTheBackRequest)
{
    struct Guarded : QWidget, IPopGuard {
        bool allow = false;
        bool podeSair() override { return allow; }
    };
    struct GuardRoot : Module {
        // Filled in when the router builds the page, so it is null before the push and usable only
        // while the form is on the stack.
        Guarded* page = nullptr;
        std::vector<ModuleRoute> routes() const override
        {
            // routes() is const, but the builder has to store the page it makes. The cast is valid
            // because the module was created as a non-const object.
            auto* self = const_cast<GuardRoot*>(this);
            return {ModuleRoute::child(QStringLiteral("/"), label),
                    ModuleRoute::child(QStringLiteral("form"), [self](const RouteArgs&) { return self->page = new Guarded(); })};
        }
    };
    auto guardRoot = std::make_shared<GuardRoot>();
    // A second router on the fixture's host and injector; the fixture's own router does not
    // navigate in this test, so the two do not mix pages.
    Router r(&host, injector, guardRoot);
    r.navigate(QStringLiteral("/"));
    r.push(QStringLiteral("/form"));
    EXPECT_FALSE(r.maybePop());
    guardRoot->page->allow = true;
    EXPECT_TRUE(r.maybePop());
    // Only "/" is left. It has no guard, but the first page of the stack is not closed.
    EXPECT_FALSE(r.maybePop());
}

TEST_F(RouterTest, AModuleAtTheRootCarriesNestedModulesOfItsOwn)
{
    // "/" -> Start (page "/" and module "erro"); "erro" -> Erro (page "/" and module "backup").
    struct Leaf : Module {
        explicit Leaf(Counter& c) : c(c) {}
        // Among the modules of this test only this one and OperadorModule bind a Marker, so
        // starting Start or Erro does not change the counter.
        void binds(Injector& i) override { i.bindSingleton<Marker>([this] { return std::make_shared<Marker>(c); }); }
        std::vector<ModuleRoute> routes() const override { return {ModuleRoute::child(QStringLiteral("/"), label)}; }
        Counter& c;
    };
    struct Erro : Module {
        Counter& c;
        explicit Erro(Counter& c) : c(c) {}
        std::vector<ModuleRoute> routes() const override
        {
            return {ModuleRoute::child(QStringLiteral("/"), label),
                    ModuleRoute::nested(QStringLiteral("/backup"), [this] { return std::make_shared<Leaf>(c); })};
        }
    };
    struct Start : Module {
        Counter& c;
        explicit Start(Counter& c) : c(c) {}
        std::vector<ModuleRoute> routes() const override
        {
            return {ModuleRoute::child(QStringLiteral("/"), label),
                    ModuleRoute::nested(QStringLiteral("/erro"), [this] { return std::make_shared<Erro>(c); })};
        }
    };
    struct Top : Module {
        Counter& c;
        explicit Top(Counter& c) : c(c) {}
        std::vector<ModuleRoute> routes() const override
        {
            // Mounted at "/", Start answers for paths whose first segment has no module of its own
            // at this level, such as "/erro/".
            return {ModuleRoute::nested(QStringLiteral("/"), [this] { return std::make_shared<Start>(c); }),
                    ModuleRoute::nested(QStringLiteral("/operador"), [this] { return std::make_shared<OperadorModule>(c); })};
        }
    };
    Router r(&host, injector, std::make_shared<Top>(counter));
    r.navigate(QStringLiteral("/"));
    r.navigate(QStringLiteral("/erro/"));
    EXPECT_EQ(r.currentPath(), QStringLiteral("/erro/"));
    // The page is given the full path, not the "/" under which Erro lists it.
    EXPECT_EQ(qobject_cast<QLabel*>(r.currentPage())->text(), QStringLiteral("/erro/"));
    // Relative paths resolve against the nested module, two levels down.
    r.push(QStringLiteral("./backup"));
    EXPECT_EQ(r.currentPath(), QStringLiteral("/erro/backup"));
    EXPECT_EQ(counter.started, 1);
    r.pop();
    EXPECT_EQ(counter.disposed, 1);
    // A segment named at the top still goes to its own module, not through "/".
    r.push(QStringLiteral("/operador/login"));
    // One start for the backup module, already disposed, and one for operador.
    EXPECT_EQ(counter.started, 2);
    // "/nada/" matches nothing near the top, while "/erro/nada" gets as far as Erro before it
    // fails. Neither may touch the stack, which the next check confirms.
    EXPECT_THROW(r.pushReplacement(QStringLiteral("/nada/")), RouteNotFoundException);
    EXPECT_THROW(r.pushReplacement(QStringLiteral("/erro/nada")), RouteNotFoundException);
    EXPECT_EQ(r.stackPaths(), (QStringList{QStringLiteral("/erro/"), QStringLiteral("/operador/login")}));
    // Asking whether a path resolves walks the same tables and starts no module.
    const int iniciados = counter.started;
    // A trailing slash makes no difference to "/erro/backup", and a path without a leading slash
    // does not resolve.
    const struct {
        const char* path;
        bool resolve;
    } casos[] = {{"/erro/backup", true}, {"/erro/backup/", true}, {"/operador/cadastro", true}, {"/", true},
                 {"/nada/", false},      {"/erro/nada", false},   {"/operador/nada", false},    {"sem barra", false}};
    for (const auto& k : casos) EXPECT_EQ(r.resolves(QString::fromUtf8(k.path)), k.resolve) << k.path;
    EXPECT_EQ(counter.started, iniciados);
}

TEST(RoutingTest, PathsAndMatches)
{
    EXPECT_EQ(route().module(QStringLiteral("operador")).page(QStringLiteral("login")).to(), QStringLiteral("/operador/login"));
    Routing dash = route().module(QStringLiteral("dashboard"));
    EXPECT_EQ(dash.to(), QStringLiteral("/dashboard/"));
    // Asked twice on purpose: to() must not alter the Routing, for instance by adding another
    // slash.
    EXPECT_EQ(dash.to(), QStringLiteral("/dashboard/"));
    // With no module the path is relative, in the "./" form that a push resolves against the
    // current module.
    EXPECT_EQ(route().page(QStringLiteral("cadastro")).to(), QStringLiteral("./cadastro"));
    EXPECT_EQ(route().module(QStringLiteral("pdv")).page(QStringLiteral("pagamento")).page(QStringLiteral("cartao")).to(),
              QStringLiteral("/pdv/pagamento/cartao"));
    auto mesas = route().module(QStringLiteral("mesas_comandas")).withRoute();
    EXPECT_TRUE(mesas(QStringLiteral("/mesas_comandas/")));
    EXPECT_TRUE(mesas(QStringLiteral("/mesas_comandas")));
    // An empty path matches no module.
    EXPECT_FALSE(mesas(QString()));
    auto page = route().module(QStringLiteral("pdv")).page(QStringLiteral("pagamento")).withRoute();
    EXPECT_TRUE(page(QStringLiteral("/pdv/pagamento")));
    EXPECT_TRUE(page(QStringLiteral("/pdv/pagamento/")));
    // With a page named, the match is on the whole path apart from a trailing slash, so a deeper
    // page does not count.
    EXPECT_FALSE(page(QStringLiteral("/pdv/pagamento/cartao")));
}
