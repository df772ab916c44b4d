#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "component_test.h"
#include "modules/pdv/pdv_controller_caixa.h"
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
    void TearDown() override
    {
        router.reset();
        ComponentTest::TearDown();
    }
    void empilhar(const QStringList& rotas)
    {
        router->navigate(rotas.front());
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

    empilhar({QStringLiteral("/dashboard/"), QStringLiteral("/pdv/"), finalizar, QStringLiteral("/pdv/")});
    voltarAosAtendimentosPdv(router);
    settle();
    EXPECT_EQ(router->stackPaths(), QStringList{QStringLiteral("/pdv/")});
}
