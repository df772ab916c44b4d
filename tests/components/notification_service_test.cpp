/*
 * Drives NotificationService against a real Router over small plain modules, inside a shown
 * window. A test calls mount() first, since router and service are empty until then; stack() then
 * lays out the starting pages. goToRoute() is run either directly or through a banner's tap
 * action, and the router's stack paths show the outcome. Banners are looked up as children of the
 * window and tapped, focused or left to expire. Failures that the service swallows are checked
 * through the text of the log file.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "component_test.h"
#include "shared/components/snackbar/notification_service.h"
#include "shared/components/snackbar/snack_bar_notification.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"

namespace {

// Returns the whole of today's log, entries of earlier tests included, so a caller that wants only
// new entries takes the size first and cuts there. A file that cannot be opened reads as empty,
// the same as a log with no entries yet.
QByteArray errorLog()
{
    // Where the logger writes (its folder is fixed at its first entry of the process).
    QFile log(Logger::logsPath() + QStringLiteral("%1-log.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

QWidget* plain(const RouteArgs& a) { return new QLabel(a.path); }

// A page whose guard refuses to close.
class PresaPage : public QLabel, public IPopGuard {
public:
    PresaPage() : QLabel(QStringLiteral("presa")) {}
    // A refusal leaves the page on the stack, which is how the route cases make the closing stop
    // halfway.
    bool podeSair() override { return false; }
};

class HomeModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override { return {ModuleRoute::child(QStringLiteral("/"), plain)}; }
};

// Mounted under "/delivery", its "/" page has the full path "/delivery/" and "visualizar" becomes
// "/delivery/visualizar".
class DeliveryModule : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), plain), ModuleRoute::child(QStringLiteral("visualizar"), plain)};
    }
};

// The home screen and the delivery desk (unless left out), plus plain pages and one that refuses.
class TestRoot : public Module {
public:
    explicit TestRoot(bool delivery) : delivery_(delivery) {}
    std::vector<ModuleRoute> routes() const override
    {
        std::vector<ModuleRoute> r{
            ModuleRoute::nested(QStringLiteral("/dashboard"), [] { return std::make_shared<HomeModule>(); }),
            ModuleRoute::child(QStringLiteral("/pagina"), plain),
            ModuleRoute::child(QStringLiteral("/outra"), plain),
            ModuleRoute::child(QStringLiteral("/presa"), [](const RouteArgs&) { return new PresaPage; }),
        };
        // Without this route, going to the desk finds nothing to open and leaves a "Rota não
        // encontrada" entry in the log.
        if (delivery_) r.push_back(ModuleRoute::nested(QStringLiteral("/delivery"), [] { return std::make_shared<DeliveryModule>(); }));
        return r;
    }

private:
    bool delivery_;
};

// The trailing slash matters: stack paths are compared as exact strings, and the root page of a
// nested module is reported with it.
const QString kDelivery = QStringLiteral("/delivery/");

class NotificationServiceTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        janela.resize(1280, 720);
        auto* col = new QVBoxLayout(&janela);
        col->setContentsMargins(0, 0, 0, 0);
        pages = new QStackedWidget(&janela);
        col->addWidget(pages);
        janela.show();
    }
    // Takes the banners away first, then the router, and lets the event loop run before the base
    // class tears down, so that no banner outlives its test with an action that leads to a router
    // already gone.
    void TearDown() override
    {
        for (QObject* o : janela.children())
            if (auto* c = qobject_cast<SnackBarNotification*>(o)) c->remove();
        router.reset();
        settle();
        ComponentTest::TearDown();
    }
    void mount(bool delivery = true)
    {
        // Assigning the new router directly would build it while the old one still lived on the
        // same stacked widget. Resetting first makes sure that only one router uses pages at a
        // time.
        router.reset();
        router = std::make_unique<Router>(pages, injector, std::make_shared<TestRoot>(delivery));
        // The service gets a function and not a pointer, so it asks for the router whenever it
        // needs it. Other tests use this to pass a function that throws or returns null.
        service = std::make_shared<NotificationService>([this] { return router.get(); });
    }
    // Lists the pages from bottom to top and must not be empty: the first path is navigated to and
    // the others are pushed over it. What push() returns is dropped, as no test here waits for a
    // page's result.
    void stack(const QStringList& paths)
    {
        router->navigate(paths.first());
        for (qsizetype i = 1; i < paths.size(); ++i) (void)router->push(paths[i]);
        settle();
    }
    // Passes only if the task ends without an exception. A failed ASSERT leaves this helper alone
    // and not the calling test, which then goes on to its own checks.
    void run(QCoro::Task<void> task)
    {
        auto done = startTask(std::move(task));
        ASSERT_TRUE(waitUntil([&] { return done->done; }));
        EXPECT_FALSE(done->error);
        settle();
    }
    // Follows the order of the window's children, which the tests read as oldest first, newest
    // last. Banners already removed but not yet deleted are left out.
    std::vector<SnackBarNotification*> cards() const
    {
        std::vector<SnackBarNotification*> out;
        for (QObject* o : janela.children())
            if (auto* c = qobject_cast<SnackBarNotification*>(o); c && !c->removed()) out.push_back(c);
        return out;
    }
    INotificationService::TapAction toDelivery()
    {
        // Holds the service weakly, so an action kept by the service does not keep the service
        // alive in turn. If the service is gone, the action ends without doing anything.
        return [s = std::weak_ptr<NotificationService>(service)](std::optional<QString>) -> QCoro::Task<void> {
            // The locked pointer lives in the coroutine and keeps the service alive until
            // goToRoute() has finished, even across its waits.
            if (auto svc = s.lock()) co_await svc->goToRoute(kDelivery);
        };
    }

    QWidget janela;
    // Owned by janela through its parent; the fixture never deletes it.
    QStackedWidget* pages = nullptr;
    Injector injector;
    // Built on pages and injector, so it has to go before them.
    std::unique_ptr<Router> router;
    std::shared_ptr<NotificationService> service;
};

// One run of goToRoute(kDelivery): the stack it starts from and the stack it must leave, both
// listed from bottom to top.
struct RouteCase {
    const char* name;
    QStringList start;
    bool deliveryMounted;
    QStringList expected;
};

// Closing goes from the top down and ends at the home screen, at the target, or at a page that
// does not close. With /dashboard/, /presa, /pagina the last one closes, /presa refuses, and the
// first two remain. With /pagina over /dashboard/ the closing reaches the home screen and the desk
// is pushed there. When /delivery/ is already below, it becomes the top page and no second one is
// pushed.
const RouteCase kRouteCases[] = {
    {"on the desk itself nothing happens", {QStringLiteral("/dashboard/"), kDelivery}, true, {QStringLiteral("/dashboard/"), kDelivery}},
    {"from the home screen the desk opens", {QStringLiteral("/dashboard/")}, true, {QStringLiteral("/dashboard/"), kDelivery}},
    {"a page over the home screen closes", {QStringLiteral("/dashboard/"), QStringLiteral("/pagina")}, true,
     {QStringLiteral("/dashboard/"), kDelivery}},
    {"several pages close one after the other",
     {QStringLiteral("/dashboard/"), QStringLiteral("/pagina"), QStringLiteral("/outra")}, true, {QStringLiteral("/dashboard/"), kDelivery}},
    {"a page that refuses stops everything", {QStringLiteral("/dashboard/"), QStringLiteral("/presa")}, true,
     {QStringLiteral("/dashboard/"), QStringLiteral("/presa")}},
    {"the closing stops at the page that refuses",
     {QStringLiteral("/dashboard/"), QStringLiteral("/presa"), QStringLiteral("/pagina")}, true,
     {QStringLiteral("/dashboard/"), QStringLiteral("/presa")}},
    {"over the desk the pages close down to it and nothing new opens",
     {QStringLiteral("/dashboard/"), kDelivery, QStringLiteral("/delivery/visualizar"), QStringLiteral("/pagina")}, true,
     {QStringLiteral("/dashboard/"), kDelivery}},
    {"a first page that cannot close opens nothing", {QStringLiteral("/pagina")}, true, {QStringLiteral("/pagina")}},
    {"a desk not mounted leaves the user where the closing stopped", {QStringLiteral("/dashboard/"), QStringLiteral("/pagina")}, false,
     {QStringLiteral("/dashboard/")}},
};

}  // namespace

TEST_F(NotificationServiceTest, GoingToARouteClosesPagesDownToTheHomeScreenOrTheRouteThenOpensIt)
{
    for (const RouteCase& c : kRouteCases) {
        SCOPED_TRACE(c.name);
        mount(c.deliveryMounted);
        stack(c.start);
        // The log keeps growing through the cases, so only the part written after this point may
        // count for the current one.
        const QByteArray before = errorLog();
        run(service->goToRoute(kDelivery));
        EXPECT_EQ(router->stackPaths(), c.expected);
        const QByteArray logged = errorLog().mid(before.size());
        // Comparing with the negated flag checks both directions: the entry must appear when the
        // desk is not mounted and must be absent when it is.
        EXPECT_EQ(logged.contains("Rota não encontrada: /delivery/"), !c.deliveryMounted) << logged.toStdString();
    }
}

TEST_F(NotificationServiceTest, TwoTapsInQuickSuccessionNeverStackTheDeskTwice)
{
    for (const RouteCase& c : kRouteCases) {
        if (!c.deliveryMounted) continue;
        SCOPED_TRACE(c.name);
        mount();
        stack(c.start);
        // Both start before the first one's first wait for the event loop is over.
        auto primeiro = startTask(service->goToRoute(kDelivery));
        // The second call starts before the event loop has turned, so it works on a stack that the
        // first call may not have finished changing. The result must equal that of a single tap.
        auto segundo = startTask(service->goToRoute(kDelivery));
        ASSERT_TRUE(waitUntil([&] { return primeiro->done && segundo->done; }));
        settle();
        EXPECT_EQ(router->stackPaths(), c.expected);
        // At most one and not exactly one, because the desk never opens in the cases where a page
        // refuses or the first page cannot close.
        EXPECT_LE(router->stackPaths().count(kDelivery), 1);
    }
}

TEST_F(NotificationServiceTest, ATappedBannerRunsTheNewestActionOfItsIdAndGoesAtOnce)
{
    mount();
    stack({QStringLiteral("/dashboard/"), QStringLiteral("/pagina")});
    int velha = 0;
    service->showNotification(Qt::white, QStringLiteral("Pedido #12 de Ana"), std::chrono::seconds(15), QStringLiteral("delivery_dining"), 7,
                              [&](std::optional<QString>) -> QCoro::Task<void> {
                                  ++velha;
                                  co_return;
                              },
                              Qt::black, QStringLiteral("Novo Pedido Recebido"));
    // Starts with a text that no banner sends, so that finding it empty afterwards proves the
    // action ran and was given no text.
    std::optional<QString> recebido = QStringLiteral("?");
    service->showNotification(Qt::white, QStringLiteral("Pedido #13 de Rui"), std::chrono::seconds(15), QStringLiteral("delivery_dining"), 7,
                              [&, vai = toDelivery()](std::optional<QString> texto) -> QCoro::Task<void> {
                                  recebido = texto;
                                  // The lambda has no co_await or co_return, so it is a plain
                                  // function: it notes the text at once and hands on the task that
                                  // toDelivery() made.
                                  return vai(texto);
                              },
                              Qt::black, QStringLiteral("Novo Pedido Recebido"));
    ASSERT_EQ(cards().size(), 2u);
    // A tapped banner may be deleted while the click is still being handled. The guarded pointer
    // turns null then, so the check below accepts either a deleted or a removed banner.
    QPointer<SnackBarNotification> primeiro = cards().front();
    // The older banner of the same id taps with the newer action.
    QTest::mouseClick(primeiro.data(), Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_TRUE(primeiro.isNull() || primeiro->removed());
    EXPECT_EQ(velha, 0);
    EXPECT_EQ(recebido, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return router->currentPath() == kDelivery; }));
    EXPECT_EQ(router->stackPaths(), (QStringList{QStringLiteral("/dashboard/"), kDelivery}));
    // Both banners share id 7 and thus the newest action, but only the one that was tapped goes
    // away.
    EXPECT_EQ(cards().size(), 1u);
}

TEST_F(NotificationServiceTest, TheBannerTakesItsColoursAndIconAndAnUndrawableIconLeavesItWithoutOne)
{
    mount();
    stack({QStringLiteral("/dashboard/")});
    const QColor azul(0xFF1565C0);
    service->showNotification(azul, QStringLiteral("Pedido #14"), std::chrono::seconds(15), QStringLiteral("delivery_dining"), 1, {}, Qt::white,
                              QStringLiteral("Novo Pedido Recebido"));
    // An icon name that cannot be drawn must still give a banner, just without an icon label.
    service->showNotification(Qt::white, QStringLiteral("Pedido #15"), std::chrono::seconds(15), QStringLiteral("nao_existe"), 2, {}, Qt::black,
                              QStringLiteral("Novo Pedido Recebido"));
    ASSERT_EQ(cards().size(), 2u);
    SnackBarNotification* comIcone = cards()[0];
    SnackBarNotification* semIcone = cards()[1];
    EXPECT_NE(comIcone->iconLabel(), nullptr);
    EXPECT_EQ(semIcone->iconLabel(), nullptr);
    const QImage imagem = comIcone->grab().toImage();
    // This point, 12 pixels in from the bottom right corner, has to be plain background. A layout
    // that draws something there would break the comparison.
    EXPECT_EQ(imagem.pixelColor(imagem.width() - 12, imagem.height() - 12), azul);
    // The colour is written with its alpha first, so opaque white is ff for the alpha followed by
    // ffffff.
    EXPECT_TRUE(comIcone->findChild<QLabel*>(QStringLiteral("snackTitulo"))->styleSheet().contains(QStringLiteral("#ffffffff")));
    // An untapped banner goes after its duration.
    service->showNotification(Qt::white, QStringLiteral("Pedido #16"), std::chrono::milliseconds(80), QStringLiteral("delivery_dining"), 3, {},
                              Qt::black, QStringLiteral("Novo Pedido Recebido"));
    QPointer<SnackBarNotification> breve = cards().back();
    // Waits for the banner to be deleted, not just marked as removed. Running out of time must not
    // navigate, hence the unchanged stack below.
    ASSERT_TRUE(waitUntil([&] { return breve.isNull(); }));
    EXPECT_EQ(router->stackPaths(), QStringList{QStringLiteral("/dashboard/")});
}

TEST_F(NotificationServiceTest, AFailingTapActionIsLoggedAndTheBannerGoesAllTheSame)
{
    mount();
    stack({QStringLiteral("/dashboard/")});
    struct Case {
        const char* name;
        INotificationService::TapAction action;
        const char* logged;
    };
    // The first action is a plain function, so its exception leaves the call before there is a
    // task. The second is a coroutine because of its co_return, so its exception is stored in the
    // task. The service has to handle both ways.
    const Case casos[] = {
        {"throws before it starts",
         [](std::optional<QString>) -> QCoro::Task<void> { throw std::runtime_error("acao quebrada ao iniciar"); }, "acao quebrada ao iniciar"},
        {"fails inside the coroutine",
         [](std::optional<QString>) -> QCoro::Task<void> {
             throw std::runtime_error("acao quebrada no meio");
             co_return;
         },
         "acao quebrada no meio"},
    };
    int id = 20;
    for (const Case& c : casos) {
        SCOPED_TRACE(c.name);
        // A fresh id for each case, 21 and then 22, keeps the second banner's action from
        // replacing that of the first.
        service->showNotification(Qt::white, QStringLiteral("Pedido"), std::chrono::seconds(15), QStringLiteral("delivery_dining"), ++id, c.action,
                                  Qt::black, QStringLiteral("Novo Pedido Recebido"));
        QPointer<SnackBarNotification> card = cards().back();
        EXPECT_NO_THROW(card->tap());
        EXPECT_TRUE(card.isNull() || card->removed());
        settle();
        // The two cases throw different texts, so the entry of one cannot stand in for the other.
        EXPECT_TRUE(errorLog().contains(c.logged));
    }
}

TEST_F(NotificationServiceTest, FailingPassesOfTheClosingGiveUpAfterTenInARow)
{
    mount();
    stack({QStringLiteral("/dashboard/"), QStringLiteral("/pagina")});
    int chamadas = 0;
    // The first two reads of the stack (the route check and the closing's start) work, then
    // every read fails.
    auto quebrado = std::make_shared<NotificationService>([&]() -> Router* {
        // Calls 1 and 2 return the router and every later one throws. With a limit of 10 passes,
        // calls 3 to 12 fail and the count ends at 12, which is the sum checked below. An extra
        // router read before the closing loop would shift these numbers.
        if (++chamadas > 2) throw std::runtime_error("pilha de telas indisponível");
        return router.get();
    });
    run(quebrado->goToRoute(kDelivery));
    EXPECT_EQ(chamadas, 2 + NotificationService::kMaxFailingPasses);
    // Each failed pass writes one entry, and run() has already checked that none of the exceptions
    // reached the caller.
    EXPECT_EQ(errorLog().count("pilha de telas indisponível"), NotificationService::kMaxFailingPasses);
    // The passes fail while asking for the router, so no page has been closed.
    EXPECT_EQ(router->stackPaths(), (QStringList{QStringLiteral("/dashboard/"), QStringLiteral("/pagina")}));

    // No page stack at all: nothing happens and nothing is thrown.
    auto semPilha = std::make_shared<NotificationService>([]() -> Router* { return nullptr; });
    run(semPilha->goToRoute(kDelivery));
}

TEST_F(NotificationServiceTest, TheBannerNeverTakesTheFocusAndTheKeyboardReachesIt)
{
    mount();
    stack({QStringLiteral("/dashboard/")});
    auto* campo = new QLineEdit(&janela);
    auto* outro = new QLineEdit(&janela);
    campo->move(10, 10);
    outro->move(10, 50);
    campo->show();
    outro->show();
    janela.activateWindow();
    // Keyboard focus needs an active window: without one QApplication::focusWidget() is null and
    // the checks below would have nothing to work on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();
    QTest::keyClicks(campo, QStringLiteral("12"));
    int tocou = 0;
    // Two ids give two independent banners, one to close with Escape and one to tap with Enter.
    for (int id : {1, 2})
        service->showNotification(Qt::white, QStringLiteral("Pedido"), std::chrono::seconds(15), QStringLiteral("delivery_dining"), id,
                                  [&](std::optional<QString>) -> QCoro::Task<void> {
                                      ++tocou;
                                      co_return;
                                  },
                                  Qt::black, QStringLiteral("Novo Pedido Recebido"));
    settle();
    // The cashier goes on typing; Tab walks the fields and never lands on a banner.
    EXPECT_EQ(QApplication::focusWidget(), campo);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("34"));
    EXPECT_EQ(campo->text(), QStringLiteral("1234"));
    // Four steps are more than the two fields, so the walk goes round the focus chain and would
    // meet a banner that accepted Tab.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(qobject_cast<SnackBarNotification*>(QApplication::focusWidget()), nullptr);
    }
    // Puts the focus at a known place, since the banners must hand it back to the widget that had
    // it before.
    campo->setFocus();

    // The newest first; Escape closes it and gives the focus back.
    ASSERT_EQ(cards().size(), 2u);
    QPointer<SnackBarNotification> velho = cards()[0];
    QPointer<SnackBarNotification> novo = cards()[1];
    ASSERT_TRUE(SnackBarNotification::focusNewest(&janela));
    EXPECT_EQ(QApplication::focusWidget(), novo.data());
    QTest::keyClick(novo.data(), Qt::Key_Escape);
    EXPECT_TRUE(novo.isNull() || novo->removed());
    EXPECT_EQ(QApplication::focusWidget(), campo);
    // Escape only dismisses; neither banner's action may have run so far.
    EXPECT_EQ(tocou, 0);
    // Enter taps the one left; the focus goes back too.
    ASSERT_TRUE(SnackBarNotification::focusNewest(&janela));
    EXPECT_EQ(QApplication::focusWidget(), velho.data());
    QTest::keyClick(velho.data(), Qt::Key_Return);
    EXPECT_EQ(tocou, 1);
    EXPECT_TRUE(velho.isNull() || velho->removed());
    EXPECT_EQ(QApplication::focusWidget(), campo);
    // With no banner left there is nothing to focus, and the call reports that with false.
    EXPECT_FALSE(SnackBarNotification::focusNewest(&janela));
}

TEST_F(NotificationServiceTest, AtFourHundredWideTheBannerFitsWithItsMargins)
{
    mount();
    stack({QStringLiteral("/dashboard/")});
    for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        SCOPED_TRACE(tamanho.width());
        janela.resize(tamanho);
        settle();
        service->showNotification(Qt::white, QStringLiteral("Pedido #101 de Ana Maria, retirada no balcão"), std::chrono::seconds(15),
                                  QStringLiteral("delivery_dining"), 1, {}, Qt::black, QStringLiteral("Novo Pedido Recebido"));
        SnackBarNotification* card = cards().back();
        // The banner may still be moving when showNotification() returns, so its geometry is read
        // only once its right edge rests at the margin.
        ASSERT_TRUE(waitUntil([&] { return card->x() + card->width() == janela.width() - SnackBarNotification::kMargin; }));
        const QRect dentro = janela.rect().adjusted(SnackBarNotification::kMargin, SnackBarNotification::kMargin,
                                                    -SnackBarNotification::kMargin, -SnackBarNotification::kMargin);
        EXPECT_TRUE(dentro.contains(card->geometry())) << card->geometry().x() << "," << card->geometry().width();
        // The width is the smaller of the banner's maximum and what the two side margins leave. In
        // the 400 pixel window the second term is 400 minus twice the margin.
        EXPECT_EQ(card->width(), qMin(SnackBarNotification::kMaxWidth, tamanho.width() - 2 * SnackBarNotification::kMargin));
        shot(&janela, QStringLiteral("notificacao_%1x%2").arg(tamanho.width()).arg(tamanho.height()));
        // Reached by keyboard: the focus mark shows.
        janela.activateWindow();
        (void)QTest::qWaitForWindowActive(&janela);
        ASSERT_TRUE(SnackBarNotification::focusNewest(&janela));
        shot(&janela, QStringLiteral("notificacao_focada_%1x%2").arg(tamanho.width()).arg(tamanho.height()));
        // Cleared before the next size, so that the following round has only its own banner to
        // find and focus.
        card->remove();
    }
}
