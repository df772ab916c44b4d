// Toolkit widgets on pages of a plain page stack: no root view, no global state. Each finds the
// stack its page lies in, also with a second stack open in another window.
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component_test.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/components/page_ui_widget.h"
#include "shared/module/router.h"

namespace {

// A page with the toolkit's bar over it, named after its route.
QWidget* pagina(const RouteArgs& a)
{
    auto* page = new QWidget;
    page->setObjectName(a.path.mid(1).isEmpty() ? QStringLiteral("inicio") : a.path.mid(1));
    auto* col = new QVBoxLayout(page);
    col->addWidget(new AppBarWidget(a.path));
    col->addStretch();
    return page;
}

class Rotas : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), pagina), ModuleRoute::child(QStringLiteral("/detalhe"), pagina),
                ModuleRoute::child(QStringLiteral("/buscar"), pagina)};
    }
};

// One window with its own injector and page stack.
struct Janela {
    Injector injector;
    QWidget window;
    QStackedWidget* host = new QStackedWidget(&window);
    Router router{host, injector, std::make_shared<Rotas>()};
    Janela()
    {
        (new QVBoxLayout(&window))->addWidget(host);
        window.resize(400, 480);
        window.show();
        router.navigate(QStringLiteral("/"));
    }
    QToolButton* voltar() { return router.currentPage()->findChild<AppBarWidget*>()->backButton(); }
};

class PageSemRaizTest : public ComponentTest {};

}  // namespace

TEST_F(PageSemRaizTest, TheBarsBackAndThePagesCloseActOnTheStackOfTheirOwnPage)
{
    Janela a;
    Janela b;
    b.router.navigate(QStringLiteral("/"));
    auto detalheA = startTask(a.router.push(QStringLiteral("/detalhe")));
    auto detalheB = startTask(b.router.push(QStringLiteral("/detalhe")));
    settle();
    EXPECT_EQ(Router::of(a.router.currentPage()), &a.router);
    EXPECT_EQ(Router::of(b.router.currentPage()), &b.router);

    ASSERT_TRUE(a.voltar()->isVisible());
    a.voltar()->click();
    settle();
    ASSERT_TRUE(detalheA->done);
    EXPECT_EQ(a.router.currentPath(), QStringLiteral("/"));
    EXPECT_FALSE(a.voltar()->isVisible());  // the first page has nowhere to go back to
    EXPECT_EQ(b.router.currentPath(), QStringLiteral("/detalhe"));  // the other window kept its page

    PageUiWidget(b.router.currentPage()).close(QVariant(42));
    settle();
    ASSERT_TRUE(detalheB->done);
    EXPECT_EQ(detalheB->value->toInt(), 42);
    EXPECT_EQ(b.router.currentPath(), QStringLiteral("/"));

    // A page not on top is not closed by its own widgets.
    auto primeira = startTask(a.router.push(QStringLiteral("/detalhe")));
    settle();
    QWidget* detalhe = a.router.currentPage();
    auto segunda = startTask(a.router.push(QStringLiteral("/buscar")));
    settle();
    PageUiWidget(detalhe).close();
    settle();
    EXPECT_EQ(a.router.currentPath(), QStringLiteral("/buscar"));
    EXPECT_FALSE(primeira->done);
    a.router.navigate(QStringLiteral("/"));
    settle();
}

TEST_F(PageSemRaizTest, ASearchOpensOnTheStackOfTheFocusedWindowAndFailsWithoutAny)
{
    {
        Janela a;
        Janela b;
        b.window.activateWindow();
        b.router.currentPage()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return b.window.isAncestorOf(QApplication::focusWidget()); }));
        const QString rota = QStringLiteral("/buscar");
        const QVariantMap nada;
        auto busca = startTask(BuscaRota::push(rota, nada));
        settle();
        EXPECT_EQ(b.router.currentPath(), rota);
        EXPECT_EQ(a.router.currentPath(), QStringLiteral("/"));
        b.router.pop(QVariant(QStringLiteral("escolhido")));
        settle();
        ASSERT_TRUE(busca->done);
        EXPECT_EQ(busca->value->toString(), QStringLiteral("escolhido"));
    }
    const QString rota = QStringLiteral("/buscar");
    const QVariantMap nada;
    auto semTela = startTask(BuscaRota::push(rota, nada));
    settle();
    ASSERT_TRUE(semTela->done);
    EXPECT_TRUE(semTela->error);
}
