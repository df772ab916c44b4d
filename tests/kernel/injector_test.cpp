/*
 * Checks how an injector resolves types through the scopes that modules open when started: the
 * latest scope answers first, lazy objects appear on first request, and popping a scope disposes
 * what it created. The fakes write their creation and disposal into a Log, so comparing its events
 * checks count and order at once. They hold the Log by reference, which is why each test declares
 * it before the injector. The binding lambdas of most modules capture the module itself, so a
 * module has to stay alive while its bindings can still be asked for.
 */
#include <gtest/gtest.h>

#include "shared/module/injector.h"
#include "shared/module/module.h"
#include "qt_printers.h"

namespace {

struct Log {
    std::vector<std::string> events;
};

struct IRepo {
    virtual ~IRepo() = default;
    virtual std::string name() const = 0;
};
struct Repo : IRepo, IDisposable {
    // In the body a bare n means the parameter, which has already been moved from; this->n reads
    // the stored name.
    Repo(Log& log, std::string n) : log(log), n(std::move(n)) { log.events.push_back("create " + this->n); }
    std::string name() const override { return n; }
    void dispose() override { log.events.push_back("dispose " + n); }
    Log& log;
    std::string n;
};
struct Service : IDisposable {
    Service(Log& log, std::shared_ptr<IRepo> repo) : log(log), repo(std::move(repo)) { log.events.push_back("create service"); }
    void dispose() override { log.events.push_back("dispose service"); }
    Log& log;
    // Shared ownership: the repository stays alive as long as the service does, whatever happens
    // to the scope it came from.
    std::shared_ptr<IRepo> repo;
};
struct A;
struct B;
// A and B point at each other, so neither factory can finish without the other. That gives the
// cycle test its loop.
struct A {
    std::shared_ptr<B> b;
};
struct B {
    std::shared_ptr<A> a;
};

class RootModule : public Module {
public:
    explicit RootModule(Log& log) : log(log) {}
    void binds(Injector& i) override
    {
        i.bindLazySingleton<IRepo>([this] { return std::make_shared<Repo>(log, "raiz"); });
        // The dependency is asked from the injector passed to the factory, which is how the lookup
        // stays within the scopes this binding may see.
        i.bindLazySingleton<Service>([this](Injector& inj) { return std::make_shared<Service>(log, inj.get<IRepo>()); });
    }
    Log& log;
};

class FeatureModule : public Module {
public:
    explicit FeatureModule(Log& log) : log(log) {}
    void binds(Injector& i) override { i.bindLazySingleton<IRepo>([this] { return std::make_shared<Repo>(log, "modulo"); }); }
    Log& log;
};

}  // namespace

TEST(InjectorTest, LazyBindingsAreCreatedOnFirstRequestAndShared)
{
    Log log;
    Injector injector;
    RootModule root(log);
    root.start(injector, "root");
    EXPECT_TRUE(log.events.empty());
    auto s1 = injector.get<Service>();
    auto s2 = injector.get<Service>();
    EXPECT_EQ(s1.get(), s2.get());
    // The repository comes first because it is an argument of the service's constructor. One pair
    // of events for two requests shows that the second get created nothing.
    EXPECT_EQ(log.events, (std::vector<std::string>{"create raiz", "create service"}));
}

TEST(InjectorTest, TheMostRecentlyStartedModuleAnswersFirstAndDisposesInReverseOrder)
{
    Log log;
    Injector injector;
    RootModule root(log);
    root.start(injector, "root");
    FeatureModule feature(log);
    BindingScope& scope = feature.start(injector, "/feature");
    EXPECT_EQ(injector.get<IRepo>()->name(), "modulo");
    injector.popScope(scope);
    EXPECT_EQ(injector.get<IRepo>()->name(), "raiz");
    // The root's repository is created only after the pop: while the feature was open its own
    // binding answered, so the root's lazy one had not been asked yet.
    EXPECT_EQ(log.events, (std::vector<std::string>{"create modulo", "dispose modulo", "create raiz"}));

}

TEST(InjectorTest, EagerSingletonsStartWithTheirModule)
{
    Log log;
    Injector injector;
    struct Eager : Module {
        explicit Eager(Log& l) : log(l) {}
        void binds(Injector& i) override { i.bindSingleton<IRepo>([this] { return std::make_shared<Repo>(log, "eager"); }); }
        Log& log;
    } module(log);
    BindingScope& scope = module.start(injector, "root");
    // No get has happened yet, so the object was created by start() itself.
    EXPECT_EQ(log.events, (std::vector<std::string>{"create eager"}));
    injector.popScope(scope);
    EXPECT_EQ(log.events.back(), "dispose eager");
}

TEST(InjectorTest, UnknownTypesAndCyclesAreNamed)
{
    Injector injector;
    struct Cyclic : Module {
        void binds(Injector& i) override
        {
            // Asking for A runs this factory, which asks for B, whose factory asks for A again
            // while A is still being built. The injector has to notice this and throw, or the
            // calls would recurse without end.
            i.bindLazySingleton<A>([](Injector& inj) { return std::make_shared<A>(A{inj.get<B>()}); });
            i.bindLazySingleton<B>([](Injector& inj) { return std::make_shared<B>(B{inj.get<A>()}); });
        }
    } module;
    module.start(injector, "root");
    try {
        injector.get<IRepo>();
        // Reached only when get returned without throwing; it ends the test as failed.
        FAIL();
    } catch (const InjectorException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("IRepo"))) << e.message().toStdString();
    }
    try {
        injector.get<A>();
        FAIL();
    } catch (const InjectorException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("A -> ")) && e.message().contains(QStringLiteral("B -> ")))
            << e.message().toStdString();
    }
}

TEST(InjectorTest, FactoriesGiveANewObjectEachTime)
{
    Injector injector;
    struct M : Module {
        void binds(Injector& i) override { i.bindFactory<A>([] { return std::make_shared<A>(); }); }
    } m;
    m.start(injector, "root");
    // Both temporary pointers live until the comparison is over, so the second object cannot reuse
    // the address of the first and hide a shared instance.
    EXPECT_NE(injector.get<A>().get(), injector.get<A>().get());
}

TEST(InjectorTest, ABindingSeesOnlyItsOwnScopeAndThoseBelowIt)
{
    Log log;
    Injector injector;
    RootModule root(log);
    root.start(injector, "root");
    struct FeatureService {
        std::shared_ptr<IRepo> repo;
        std::shared_ptr<Service> shared;
    };
    struct Feature : Module {
        explicit Feature(Log& l) : log(l) {}
        void binds(Injector& i) override
        {
            i.bindLazySingleton<IRepo>([this] { return std::make_shared<Repo>(log, "modulo"); });
            // IRepo is found in the feature's own scope, Service in the root scope below it.
            // Braced initialisers are evaluated left to right, so "create modulo" is logged before
            // the events of the root's service.
            i.bindFactory<FeatureService>([](Injector& inj) {
                return std::make_shared<FeatureService>(FeatureService{inj.get<IRepo>(), inj.get<Service>()});
            });
            // A factory asks whether something is bound the same way it asks for it.
            i.bindFactory<bool>([](Injector& inj) { return std::make_shared<bool>(inj.isBound<FeatureService>()); });
        }
        Log& log;
    } feature(log);
    BindingScope& scope = feature.start(injector, "/feature");

    // The root's service, first asked while the feature is open, takes the root's repository ...
    const FeatureService fs = *injector.get<FeatureService>();
    // fs is a copy holding its own shared pointers, so both objects can still be compared after
    // the scope is popped.
    EXPECT_EQ(fs.repo->name(), "modulo");
    EXPECT_EQ(fs.shared->repo->name(), "raiz");
    EXPECT_TRUE(*injector.get<bool>());

    // ... and keeps a live one after the feature is gone.
    injector.popScope(scope);
    EXPECT_EQ(injector.get<Service>()->repo->name(), "raiz");
    // Same address as before the pop: the service belongs to the root scope, so closing the
    // feature neither disposed nor rebuilt it.
    EXPECT_EQ(injector.get<Service>().get(), fs.shared.get());
    EXPECT_EQ(log.events, (std::vector<std::string>{"create modulo", "create raiz", "create service", "dispose modulo"}));
}

TEST(InjectorTest, ARootBindingAskingForAFeatureOnlyTypeFailsInsteadOfCapturingIt)
{
    Log log;
    Injector injector;
    struct Root : Module {
        void binds(Injector& i) override
        {
            i.bindLazySingleton<Service>([](Injector& inj) {
                // Static so that a Service would have a Log that outlives the lambda. The Service
                // is not built here, since inj.get throws while the arguments are being evaluated.
                static Log unused;
                return std::make_shared<Service>(unused, inj.get<IRepo>());
            });
        }
    } root;
    root.start(injector, "root");
    FeatureModule feature(log);
    BindingScope& scope = feature.start(injector, "/feature");
    // The feature's IRepo is bound at this moment, but a root binding looks only in its own scope
    // and below. Handing it over would leave a root singleton holding an object of a shorter-lived
    // scope.
    EXPECT_THROW(injector.get<Service>(), InjectorException);
    EXPECT_EQ(injector.get<IRepo>()->name(), "modulo");  // the failure left the visibility as it was
    injector.popScope(scope);
}
