#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QMainWindow>
#include <QVBoxLayout>

#include "app_module.h"
#include "app_widget.h"
#include "component_test.h"
#include "db_test.h"
#include "root_view.h"
#include "shared/module/router.h"

// A stand-in search page: the test closes it with the record the real page would return.
class FakeBuscaPage : public QWidget {
public:
    explicit FakeBuscaPage(const RouteArgs& a) : args(a.data) { setObjectName(QStringLiteral("fakeBusca")); }
    QVariantMap args;
};

// The real root view over the application's root module plus the test's search routes and
// bindings, and one page ("/tela") on which a test lays out its widgets.
class LookupRootTest : public DbTest {
protected:
    class Root : public AppModule {
    public:
        std::function<void(Injector&)> extraBinds;
        std::vector<QString> buscas;
        std::function<QWidget*()> tela;
        void binds(Injector& i) override
        {
            AppModule::binds(i);
            if (extraBinds) extraBinds(i);
        }
        std::vector<ModuleRoute> routes() const override
        {
            auto r = AppModule::routes();
            for (const QString& path : buscas)
                r.push_back(ModuleRoute::child(path, [](const RouteArgs& a) { return new FakeBuscaPage(a); }));
            auto make = tela;
            r.push_back(ModuleRoute::child(QStringLiteral("/tela"), [make](const RouteArgs&) {
                auto* page = make ? make() : new QWidget();
                page->setProperty("page", true);
                page->setAttribute(Qt::WA_StyledBackground);
                return page;
            }));
            return r;
        }
    };

    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        root = std::make_shared<Root>();
    }
    // Starts the root view; call after filling `root`.
    void start()
    {
        view.start(root);
        settle();
        router().navigate(QStringLiteral("/tela"));
        settle();
    }
    void TearDown() override
    {
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    void shot(const QString& name) { view.shot(name, workDir()); }
    Router& router() { return view.router(); }
    FakeBuscaPage* busca() { return dynamic_cast<FakeBuscaPage*>(router().currentPage()); }
    QWidget* tela() { return router().currentPage(); }
    // Waits for the search page of `path` to be on top.
    bool aberta(const QString& path)
    {
        return waitUntil([&] { return router().currentPath() == path && busca() != nullptr; });
    }
    void fechar(const QVariant& result = {})
    {
        router().pop(result);
        settle();
    }

    RootView view;
    Injector& injector = view.injector;
    std::shared_ptr<Root> root;
};
