/*
 * Checks where the router ends up when the sale screen is left or a sale is paid. Blank pages
 * stand under the paths in use, so that the outcome depends on the navigation helpers and the
 * router's stack; the last test mounts the real tables-and-tabs module instead and follows its
 * controller through two visits. Navigation finishes asynchronously, so a test has to call settle
 * or waitUntil before it looks at the stack.
 */
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "component_test.h"
#include "modules/mesas_comandas/controllers/mesas_comandas_controller.h"
#include "modules/mesas_comandas/mesas_comandas_module.h"
#include "modules/mesas_comandas/pages/mesas_comandas_page.h"
#include "modules/pdv/pdv_caixa_tipos.h"
#include "modules/pdv/pdv_module_caixa.h"
#include "shared/module/router.h"

namespace {

QWidget* folhaRetorno(const RouteArgs& a)
{
    auto* w = new QWidget;
    w->setObjectName(a.path);
    return w;
}

class FolhaRetorno : public Module {
public:
    std::vector<ModuleRoute> routes() const override { return {ModuleRoute::child(QStringLiteral("/"), folhaRetorno)}; }
};

class MesasRetorno : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), folhaRetorno),
                ModuleRoute::nested(QStringLiteral("/finalizar_comandas"), [] { return std::make_shared<FolhaRetorno>(); })};
    }
};

class RaizRetorno : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), folhaRetorno),
                ModuleRoute::nested(QStringLiteral("/dashboard"), [] { return std::make_shared<FolhaRetorno>(); }),
                ModuleRoute::nested(QStringLiteral("/mesas_comandas"), [] { return std::make_shared<MesasRetorno>(); }),
                ModuleRoute::nested(QStringLiteral("/pdv"), [] { return std::make_shared<FolhaRetorno>(); })};
    }
};

// Where the sale screen goes when an attendance is left, cancelled, saved or paid.
class PdvRetornoTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        auto* pilha = new QStackedWidget(&host);
        (new QVBoxLayout(&host))->addWidget(pilha);
        router = std::make_shared<Router>(pilha, injector, std::make_shared<RaizRetorno>());
    }
    // The router works on a stack widget that belongs to host, so it is released before the base
    // class takes its own teardown steps.
    void TearDown() override
    {
        router.reset();
        ComponentTest::TearDown();
    }
    // navigate starts a new stack with the first route, so a test can call this twice; the other
    // routes are pushed on top in order. A failed ASSERT leaves just this helper, and the calling
    // test goes on.
    void empilhar(const QStringList& rotas)
    {
        router->navigate(rotas.front());
        // Router and route are parameters and not captures: the coroutine keeps copies of its
        // parameters, while captures would go with the temporary lambda at the end of the
        // statement.
        for (qsizetype i = 1; i < rotas.size(); ++i)
            detach([](std::shared_ptr<Router> r, QString rota) -> QCoro::Task<void> { co_await r->push(rota); }(router, rotas[i]));
        settle();
        ASSERT_EQ(router->stackPaths(), rotas);
    }

    Injector injector;
    std::shared_ptr<Router> router;
};

}  // namespace

TEST_F(PdvRetornoTest, AClosingSaleGoesBackToItsListAndAnAttendanceToTheGrid)
{
    const QString grade = QStringLiteral("/mesas_comandas/");
    const QString finalizar = QStringLiteral("/mesas_comandas/finalizar_comandas");
    empilhar({QStringLiteral("/dashboard/"), grade, finalizar, QStringLiteral("/pdv/")});
    // The closing screen lies right below the sale, so this destination goes back to it and not on
    // to the grid.
    navegarParaPdv(router, PdvDestino::finalizarComandas);
    settle();
    EXPECT_EQ(router->currentPath(), finalizar);

    empilhar({QStringLiteral("/dashboard/"), grade, QStringLiteral("/pdv/")});
    navegarParaPdv(router, PdvDestino::mesasComandas);
    settle();
    EXPECT_EQ(router->currentPath(), grade);
}

TEST_F(PdvRetornoTest, APaidAttendanceReturnsToTheGridWhenVisitedElseToAFreshSaleScreen)
{
    const QString grade = QStringLiteral("/mesas_comandas/");
    const QString finalizar = QStringLiteral("/mesas_comandas/finalizar_comandas");
    empilhar({QStringLiteral("/dashboard/"), grade, finalizar, QStringLiteral("/pdv/")});
    voltarAosAtendimentosPdv(router);
    settle();
    EXPECT_EQ(router->stackPaths(), (QStringList{QStringLiteral("/dashboard/"), grade})) << "the closing screen goes with the sale";

    // The grid is not in this stack, and the closing screen alone does not count as a visit to it.
    // The whole stack is replaced by one sale screen, the dashboard included.
    empilhar({QStringLiteral("/dashboard/"), QStringLiteral("/pdv/"), finalizar, QStringLiteral("/pdv/")});
    voltarAosAtendimentosPdv(router);
    settle();
    EXPECT_EQ(router->stackPaths(), QStringList{QStringLiteral("/pdv/")});
}

namespace {

class RaizModuloReal : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), folhaRetorno),
                ModuleRoute::nested(QStringLiteral("/mesas_comandas"), [] { return std::make_shared<MesasComandasModule>(); }),
                ModuleRoute::nested(QStringLiteral("/pdv"), [] { return std::make_shared<FolhaRetorno>(); })};
    }
};

class MesasComandasModuleTest : public ComponentTest {};

}  // namespace

TEST_F(MesasComandasModuleTest, EachEntryBuildsAFreshControllerAndLeavingDisposesIt)
{
    Injector injector;
    auto* pilha = new QStackedWidget(&host);
    (new QVBoxLayout(&host))->addWidget(pilha);
    auto router = std::make_shared<Router>(pilha, injector, std::make_shared<RaizModuloReal>());
    EXPECT_TRUE(router->resolves(QStringLiteral("/mesas_comandas/")));
    EXPECT_TRUE(router->resolves(QStringLiteral("/mesas_comandas/finalizar_comandas")));
    router->navigate(QStringLiteral("/"));
    // Weak pointers, so that the test itself does not keep a controller alive and spoil the check
    // that it is gone.
    std::weak_ptr<MesasComandasController> anterior;
    for (int vez = 0; vez < 2; ++vez) {
        detach([](std::shared_ptr<Router> r) -> QCoro::Task<void> { co_await r->push(QStringLiteral("/mesas_comandas/")); }(router));
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<MesasComandasPage*>(router->currentPage()) != nullptr; }));
        auto* page = qobject_cast<MesasComandasPage*>(router->currentPage());
        std::weak_ptr<MesasComandasController> atual = page->controllerPtr();
        EXPECT_TRUE(anterior.expired()) << "the previous entry's controller is gone";
        // In the first turn anterior is empty, in the second it has expired; lock gives null both
        // times, so this amounts to checking that the new controller is alive.
        EXPECT_NE(atual.lock(), anterior.lock());
        // No settings held here: the screen says so and stays.
        ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
        // Left open, this message could satisfy the wait for top() in the next turn before the new
        // one has appeared.
        top()->dismiss();
        settle();
        anterior = atual;
        router->pop();
        settle();
        ASSERT_EQ(router->currentPath(), QStringLiteral("/"));
        // The controller may outlive the pop by a few turns of the event loop, hence the wait.
        EXPECT_TRUE(waitUntil([&] { return anterior.expired(); }));
    }
}
