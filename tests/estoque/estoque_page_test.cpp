#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "component_test.h"
#include "modules/estoque/estoque_controller.h"
#include "modules/estoque/estoque_page.h"
#include "shared/module/router.h"
#include "shared/utils/perform_action.h"

namespace {

// Leaves the page without a parent and names it after the path it was opened with, which tells the
// otherwise blank pages apart.
QWidget* pagina(const RouteArgs& a)
{
    auto* page = new QWidget;
    page->setObjectName(a.path);
    return page;
}

class Folha : public Module {
public:
    std::vector<ModuleRoute> routes() const override { return {ModuleRoute::child(QStringLiteral("/"), pagina)}; }
};

// The stock area as the hub sees it once entries and invoices have their lists.
class Estoque : public Module {
public:
    std::shared_ptr<EstoqueController> controller;
    std::vector<ModuleRoute> routes() const override
    {
        // Copies the controller held when routes() runs, so it has to be assigned before that; the
        // page factory then shares ownership of it.
        auto c = controller;
        return {ModuleRoute::child(QStringLiteral("/"), [c](const RouteArgs&) { return new EstoquePage(c); }),
                ModuleRoute::nested(QStringLiteral("/entrada"),
                                    [] {
                                        // Adds the middle level of the path, so that the leaf ends
                                        // up under /estoque/entrada/entrada_manual/ as in the list
                                        // of served routes.
                                        struct Entrada : Module {
                                            std::vector<ModuleRoute> routes() const override
                                            {
                                                return {ModuleRoute::nested(QStringLiteral("/entrada_manual"),
                                                                            [] { return std::make_shared<Folha>(); })};
                                            }
                                        };
                                        return std::make_shared<Entrada>();
                                    }),
                ModuleRoute::nested(QStringLiteral("/nota_fiscal_compra"), [] { return std::make_shared<Folha>(); })};
    }
};

class Raiz : public Module {
public:
    // Created with the root and handed out as the same instance by routes(), which lets the test
    // set its controller after the router exists.
    std::shared_ptr<Estoque> estoque = std::make_shared<Estoque>();
    std::vector<ModuleRoute> routes() const override
    {
        auto e = estoque;
        return {ModuleRoute::child(QStringLiteral("/"), pagina), ModuleRoute::nested(QStringLiteral("/estoque"), [e] { return e; })};
    }
};

class EstoquePageTest : public ComponentTest {};

TEST_F(EstoquePageTest, RowsOfRoutedFunctionsOpenByKeyboardAndComeBack)
{
    // These two paths are the whole answer of the route predicate. The stock count's path is
    // missing, so its row must stay out.
    const QStringList servidas = {QStringLiteral("/estoque/entrada/entrada_manual/"), QStringLiteral("/estoque/nota_fiscal_compra/")};
    Injector injector;
    auto raiz = std::make_shared<Raiz>();
    QStackedWidget* pilha = new QStackedWidget(&host);
    (new QVBoxLayout(&host))->addWidget(pilha);
    Router router(pilha, injector, raiz);
    // The controller needs the router and the router needs the root module, so the controller
    // comes last. The router is a local object, hence the deleter that does nothing: the shared
    // pointer must not delete it.
    raiz->estoque->controller = std::make_shared<EstoqueController>(
        std::shared_ptr<Router>(&router, [](Router*) {}), [servidas](const QString& r) { return servidas.contains(r); });
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    router.navigate(QStringLiteral("/estoque/"));
    settle();
    auto* page = qobject_cast<EstoquePage*>(router.currentPage());
    ASSERT_TRUE(page);
    QStringList titulos;
    for (QPushButton* b : page->linhas()) titulos << b->text();
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Notas fiscais"), QStringLiteral("Entrada manual")}))
        << "the stock counts are not routed yet";

    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(tamanho);
        settle();
        shot(page, QStringLiteral("estoque_%1x%2").arg(tamanho.width()).arg(tamanho.height()));
    }

    EXPECT_TRUE(page->linhas()[0]->hasFocus()) << "the first row takes the keyboard";
    QTest::keyClick(page->linhas()[0], Qt::Key_Down);
    EXPECT_TRUE(page->linhas()[1]->hasFocus());
    QTest::keyClick(page->linhas()[1], Qt::Key_Return);
    // The current path carries no final slash, unlike the paths given to the predicate.
    EXPECT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/estoque/entrada/entrada_manual"); }))
        << router.currentPath().toStdString();
    router.pop();
    // Compares pointers: the hub must be the same page as before, not a new one, or the focus on
    // the opened row would be lost.
    EXPECT_TRUE(waitUntil([&] { return router.currentPage() == page; }));
    settle();
    EXPECT_TRUE(page->linhas()[1]->hasFocus()) << "back on the hub, the row opened has the focus";

    PerformAction::setClock({});
    QTest::keyClick(page->linhas()[1], Qt::Key_Up);
    EXPECT_TRUE(page->linhas()[0]->hasFocus());
    // Enter on the keypad is a different key from Return, used for the other row; both must open
    // it.
    QTest::keyClick(page->linhas()[0], Qt::Key_Enter);
    EXPECT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/estoque/nota_fiscal_compra"); }))
        << router.currentPath().toStdString();
}

}  // namespace

namespace {

TEST_F(EstoquePageTest, EveryRowInItsOrderOnceAllAreRouted)
{
    // No row is opened here, so the controller does without a router; a predicate that accepts any
    // path brings out the full list.
    EstoquePage page(std::make_shared<EstoqueController>(nullptr, [](const QString&) { return true; }), &host);
    (new QVBoxLayout(&host))->addWidget(&page);
    QStringList titulos;
    for (QPushButton* b : page.linhas()) titulos << b->text();
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Balanço de estoque"), QStringLiteral("Notas fiscais"), QStringLiteral("Entrada manual")}));
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(tamanho);
        settle();
        shot(&page, QStringLiteral("estoque_completo_%1x%2").arg(tamanho.width()).arg(tamanho.height()));
    }
    // The page is a local object, so it leaves the host's children, which a Qt parent deletes.
    page.setParent(nullptr);
}

}  // namespace

#include "modules/dashboard/dashboard_module.h"

namespace {

// The dashboard's tile shows once the hub is routed; functions without their module stay out.
TEST(EstoqueRotasTest, TheHubIsRoutedAndOffersOnlyWhatExists)
{
    EXPECT_TRUE(DashboardModule::rotaExiste(QStringLiteral("/estoque/")));
    // Takes the dashboard's real route check as predicate, so these answers change when a route is
    // added or removed.
    const EstoqueController c(nullptr, &DashboardModule::rotaExiste);
    EXPECT_TRUE(c.temBalancoEstoque());
    EXPECT_TRUE(c.temEntradaManual());
    EXPECT_EQ(c.temNotasFiscaisCompra(), DashboardModule::rotaExiste(QStringLiteral("/estoque/nota_fiscal_compra/")));
    EXPECT_TRUE(c.temNotasFiscaisCompra()) << "the invoice list is routed";
    // Relative to the hub: from /estoque/ it leads to the path that the keyboard test reaches.
    EXPECT_EQ(EstoqueController::rotaEntradaManual(), QStringLiteral("./entrada/entrada_manual"));
}

}  // namespace
