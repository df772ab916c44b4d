/*
 * Runs the real root module in a root view on a test database and checks it from outside: the
 * route stack, child widgets found by name, keys sent to the window. The base fixture builds the
 * view but leaves its start to the test, so that the database can be damaged first or another root
 * module used. Start-up chooses its first screen on its own after work on a worker, so a test that
 * needs that screen waits for the path to change. Subclasses of the root module swap in a fixed
 * company, operators and plain pages to steer where start-up lands.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app_controller.h"
#include "app_module.h"
#include "app_widget.h"
#include "db_test.h"
#include "root_view.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/classes/toast_host.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/operador/services/operador_service.h"
#include "modules/primeiros_passos/submodules/apresentacao_aplicativo/apresentacao_aplicativo_page.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/components/banner_widget.h"
#include "shared/components/snackbar/snack_bar_notification.h"
#include "shared/services/i_notification_service.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"

namespace {

// The real root module plus one extra page to push.
class TestRoot : public AppModule {
public:
    std::vector<ModuleRoute> routes() const override
    {
        auto r = AppModule::routes();
        // The base's routes are kept and one page is added at /extra, so that a test has something
        // to go back from.
        r.push_back(ModuleRoute::child(QStringLiteral("extra"), [](const RouteArgs&) { return new QLabel(QStringLiteral("extra")); }));
        return r;
    }
};

// The real root module and root view in a window of their own, started when a test asks.
class RootViewTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The error screen reports to the analytics service: here to a port nobody listens on.
        qputenv("COLETA_DADOS_API_URL", "http://127.0.0.1:9/");
    }
    void TearDown() override
    {
        // Reports still on their way are waited for first, while the address set in SetUp is in
        // force; the view stops before the database fixture is taken down.
        ColetaErros::aguardarEnvios();
        qunsetenv("COLETA_DADOS_API_URL");
        view.stop();
        DbTest::TearDown();
    }
    void start() { view.start(std::make_shared<TestRoot>(), QSize(1280, 720)); }
    void settle(int ms = 30) { QTest::qWait(ms); }

    RootView view;
    // These are references into view and must follow it in the class, since members are
    // initialised in declaration order. widget refers to the pointer itself, so the value it gets
    // when the view starts is seen here as well.
    Injector& injector = view.injector;
    QMainWindow& window = view.window;
    AppWidget*& widget = view.widget;
};

class AppWidgetTest : public RootViewTest {
protected:
    void SetUp() override
    {
        RootViewTest::SetUp();
        start();
    }
};

}  // namespace

TEST_F(AppWidgetTest, AFreshStartCreatesTheDatabaseAndLandsOnTheWelcomeScreen)
{
    // The start-up page reads the machine serial on a worker first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->router().currentPath() != QStringLiteral("/"); }, 3000));
    // One entry only: the start-up page was replaced, not covered, so the user cannot go back to
    // it.
    EXPECT_EQ(widget->router().stackPaths(), QStringList{QStringLiteral("/apresentacao_aplicativo/")});
    auto* page = qobject_cast<ApresentacaoAplicativoPage*>(widget->router().currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM app_config")).toInt(), 1);
    EXPECT_EQ(widget->controller().versaoAplicativo, QStringLiteral("17.1.1"));
    // The device information that every request carries is read once, on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->controller().deviceInfoGate().isOpen(); }, 3000));
    EXPECT_EQ(widget->controller().deviceInfoNow().value(QStringLiteral("appVersion")).toString(), QStringLiteral("17.1.1"));
    EXPECT_EQ(widget->controller().deviceInfoNow().value(QStringLiteral("serial")).toString().size(), 36);
    EXPECT_FALSE(widget->controller().deviceInfoNow().value(QStringLiteral("serialDispositivo")).toString().isEmpty());
    ASSERT_TRUE(widget->controller().releaseNote.has_value());
    EXPECT_EQ(widget->controller().releaseNote->versao, QStringLiteral("17.1.1"));
    const QString shot = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    if (!shot.isEmpty()) widget->grab().save(shot + QStringLiteral("/welcome.png"));

    // "Restaurar backup" opens the restore page; closing it comes back here unchanged.
    auto* button = page->findChild<ButtonWidget*>(QStringLiteral("Btn backup"));
    ASSERT_NE(button, nullptr);
    button->click();
    settle();
    EXPECT_EQ(widget->router().currentPath(), QStringLiteral("/restaurar_backup/"));
    widget->router().pop();
    settle();
    EXPECT_EQ(widget->router().currentPath(), QStringLiteral("/apresentacao_aplicativo/"));
}


TEST_F(AppWidgetTest, RibbonsFollowContingencyAndTestEnvironment)
{
    AppController& c = widget->controller();
    EXPECT_FALSE(widget->banner().message(BannerWidget::bottomLeft).has_value());
    c.setModoOffline(true);
    c.setModoHomologacao(true);
    EXPECT_EQ(widget->banner().message(BannerWidget::bottomLeft), QStringLiteral("OFFLINE"));
    // The colour is a 32-bit ARGB value. fromRgba keeps its alpha, which QColor's constructor from
    // a QRgb would drop.
    EXPECT_EQ(widget->banner().colorOf(BannerWidget::bottomLeft), QColor::fromRgba(CustomizacaoApp::padrao().secondaryColor));
    EXPECT_EQ(widget->banner().message(BannerWidget::bottomRight), QStringLiteral("NFC-e HOM"));
    EXPECT_EQ(widget->banner().colorOf(BannerWidget::bottomRight), QColor(0xB7, 0x1C, 0x1C, 0xA0));
    const QString shot = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    if (!shot.isEmpty()) widget->grab().save(shot + QStringLiteral("/ribbons.png"));
    c.setModoOffline(false);
    EXPECT_FALSE(widget->banner().message(BannerWidget::bottomLeft).has_value());
}

TEST_F(AppWidgetTest, EscapeGoesBackF11TogglesOncePerPressAndTheRouteIsRecorded)
{
    int toggles = 0;
    widget->toggleFullScreen = [&] { ++toggles; };
    // Without this wait the push would race with start-up's own choice of the first screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->router().currentPath() != QStringLiteral("/"); }, 3000));
    widget->router().push(QStringLiteral("/extra"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget->controller().rotaAtual.value() == QStringLiteral("/extra"); }, 3000));

    QTest::keyClick(widget, Qt::Key_F11);
    // The last argument marks the event as an auto-repeat, which keyClick does not produce. A held
    // key must not toggle again, so the count stays at 1.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(widget, &repeat);
    EXPECT_EQ(toggles, 1);

    QTest::keyClick(widget, Qt::Key_Escape);
    EXPECT_EQ(widget->router().currentPath(), QStringLiteral("/apresentacao_aplicativo/"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return widget->controller().rotaAtual.value() == QStringLiteral("/apresentacao_aplicativo/"); }, 3000));
    QTest::keyClick(widget, Qt::Key_Escape);  // nothing to go back to
    EXPECT_EQ(widget->router().currentPath(), QStringLiteral("/apresentacao_aplicativo/"));
}

TEST_F(AppWidgetTest, ScreensTakeTheToastsFromTheInjector)
{
    ASSERT_TRUE(injector.isBound<IToastHost>());
    injector.get<IToastHost>()->showToast(QStringLiteral("E-mail enviado"));
    // The toast is looked up right after the call with no wait, so it must be created
    // synchronously somewhere under the widget.
    auto* toast = widget->findChild<QLabel*>(QStringLiteral("toast"));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), QStringLiteral("E-mail enviado"));
}

TEST_F(AppWidgetTest, ANewCustomisationRenamesAndRethemesAtOnce)
{
    CustomizacaoApp c = CustomizacaoApp::padrao();
    c.appName = QStringLiteral("Padaria Central");
    // The leading FF is the alpha; the remaining 00796B must appear in the style sheet as #00796b,
    // in lower case.
    c.primaryColor = 0xFF00796B;
    widget->controller().setCustomizacao(c);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Padaria Central"));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#00796b")));
}

namespace {

// The database is prepared (or damaged) before the root view starts.
class StartupFailureTest : public RootViewTest {
protected:
    // The result of the wait is dropped on purpose: both tests assert the path they expect, which
    // reports more than a time-out would.
    void startAndSettle()
    {
        start();
        // The start-up page chooses its first screen once the machine serial was read.
        (void)QTest::qWaitFor([&] { return widget->router().currentPath() != QStringLiteral("/"); }, 3000);
        settle();
    }
};

}  // namespace

TEST_F(StartupFailureTest, ADamagedDatabaseReachesTheErrorScreenWithTheRepair)
{
    // The page number has to be read while the database is intact and open; the connection is then
    // closed before the file is changed beneath it.
    const int page = db().scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'app_config'")).toInt();
    SQFLiteHelper::closeDb();
    {
        // The inner block closes the file, and so flushes it, before the app opens it.
        QFile f(SQFLiteHelper::getPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1, so page n starts at (n - 1) * 4096 with the default page
        // size: page 5 at byte 16384. The header and schema on page 1 stay intact, so the file is
        // still recognised and the damage shows up when the settings are read.
        f.seek(qint64(page - 1) * 4096);
        f.write(QByteArray(4096, '\xA5'));
    }
    startAndSettle();
    EXPECT_EQ(widget->router().stackPaths(), QStringList{QStringLiteral("/erro_inicializacao_app/")});
    auto* headline = widget->router().currentPage()->findChild<QLabel*>(QStringLiteral("erroDisplay"));
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->text(), QStringLiteral("Banco de dados corrompido."));
    EXPECT_NE(widget->router().currentPage()->findChild<ButtonWidget*>(QStringLiteral("Restaurar Banco de dados")), nullptr);
    EXPECT_EQ(widget->router().currentPage()->findChild<ButtonWidget*>(QStringLiteral("Fazer Backup")), nullptr);
    const QString shot = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    if (!shot.isEmpty()) widget->grab().save(shot + QStringLiteral("/erro_inicializacao.png"));
}

TEST_F(StartupFailureTest, AnyOtherFailureShowsItsOwnTextAndTheBackup)
{
    // The database stays sound and just lacks its settings row, so the failure has to be told
    // apart from damage and show its own message.
    db().execute(QStringLiteral("DELETE FROM app_config"));
    startAndSettle();
    EXPECT_EQ(widget->router().currentPath(), QStringLiteral("/erro_inicializacao_app/"));
    auto* headline = widget->router().currentPage()->findChild<QLabel*>(QStringLiteral("erroDisplay"));
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->text(), QStringLiteral("Configurações do aplicativo não encontradas."));
    EXPECT_NE(widget->router().currentPage()->findChild<ButtonWidget*>(QStringLiteral("Fazer Backup")), nullptr);
}

namespace {

class EmpresaCadastrada : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override
    {
        // A name alone is enough for start-up to treat a company as registered. Nothing is stored:
        // saving hands back its argument and getFirst keeps giving this one.
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Padaria Central");
        return empresa;
    }
    std::optional<DadosEmpresaDto> getById(const QString&) override { return getFirst(); }
    DadosEmpresaDto saveOrUpdate(DadosEmpresaDto r) override { return r; }
};

class Operadores : public IOperadorService {
public:
    explicit Operadores(int quantidade) : quantidade_(quantidade) {}
    // Default operators will do, since the tests depend on their number alone. The count must not
    // be negative, as the cast to size_t would turn it into a huge size.
    std::vector<OperadorDto> getAll() override { return std::vector<OperadorDto>(size_t(quantidade_)); }

private:
    int quantidade_;
};

// A module with one plain page per path it is given.
class StandInModule : public Module {
public:
    explicit StandInModule(QStringList paths) : paths_(std::move(paths)) {}
    std::vector<ModuleRoute> routes() const override
    {
        std::vector<ModuleRoute> r;
        // The page factory captures the path by value, because it is called later, when the loop
        // variable is gone.
        for (const QString& p : paths_)
            r.push_back(ModuleRoute::child(p, [p](const RouteArgs&) { return new QLabel(p); }));
        return r;
    }

private:
    QStringList paths_;
};

// The real root module with a company registered and the given number of operators.
class CompanyRoot : public AppModule {
public:
    explicit CompanyRoot(int operadores) : operadores_(operadores) {}
    void binds(Injector& i) override
    {
        AppModule::binds(i);
        i.bindInstance<IDadosEmpresaService>(std::make_shared<EmpresaCadastrada>());
        i.bindInstance<IOperadorService>(std::make_shared<Operadores>(operadores_));
    }
    std::vector<ModuleRoute> routes() const override
    {
        auto r = AppModule::routes();
        // The nested path is joined to the module's own: "/" under "/dashboard" is reached as
        // "/dashboard/", and "login" under "/operador" as "/operador/login". Tests must use these
        // full forms, trailing slash included.
        r.push_back(ModuleRoute::nested(QStringLiteral("/dashboard"),
                                        [] { return std::make_shared<StandInModule>(QStringList{QStringLiteral("/")}); }));
        r.push_back(ModuleRoute::nested(QStringLiteral("/operador"),
                                        [] { return std::make_shared<StandInModule>(QStringList{QStringLiteral("login")}); }));
        return r;
    }

private:
    int operadores_;
};

}  // namespace

TEST_F(RootViewTest, WithACompanyTheStartGoesToTheLoginWhenOperatorsExistElseToTheDashboard)
{
    struct Case {
        int operadores;
        QString destino;
    };
    for (const Case& c : {Case{0, QStringLiteral("/dashboard/")}, Case{2, QStringLiteral("/operador/login")}}) {
        SCOPED_TRACE(c.operadores);
        // Each case has a view of its own. The fixture's view is not started here, yet TearDown
        // still stops it, so stop() has to accept a view that never ran.
        RootView companyView;
        companyView.start(std::make_shared<CompanyRoot>(c.operadores));
        ASSERT_TRUE(QTest::qWaitFor([&] { return companyView.router().currentPath() == c.destino; }, 3000));
        // The start-up page is gone: nothing to go back to.
        EXPECT_EQ(companyView.router().stackPaths(), QStringList{c.destino});
    }
}

namespace {

// The real root with a company and no operators (so it starts on the home screen), one extra page
// and, when asked, a stand-in delivery desk.
class NotificationRoot : public CompanyRoot {
public:
    explicit NotificationRoot(bool delivery) : CompanyRoot(0), delivery_(delivery) {}
    std::vector<ModuleRoute> routes() const override
    {
        auto r = CompanyRoot::routes();
        r.push_back(ModuleRoute::child(QStringLiteral("extra"), [](const RouteArgs&) {
            auto* page = new QWidget;
            // A field that can hold the focus, so a test can see whether a banner takes it away.
            auto* campo = new QLineEdit(page);
            campo->setObjectName(QStringLiteral("campo"));
            return page;
        }));
        // The real desk is swapped for a stand-in, or taken out to show an unmounted target.
        std::erase_if(r, [](const ModuleRoute& m) { return m.path == QStringLiteral("/delivery"); });
        if (delivery_)
            r.push_back(ModuleRoute::nested(QStringLiteral("/delivery"),
                                            [] { return std::make_shared<StandInModule>(QStringList{QStringLiteral("/")}); }));
        return r;
    }

private:
    bool delivery_;
};

QByteArray errorLogToday()
{
    // Where the logger writes (its folder is fixed at its first entry of the process).
    QFile log(Logger::logsPath() + QStringLiteral("%1-log.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

void novoPedido(const std::shared_ptr<INotificationService>& service)
{
    // The service keeps the callback, so a shared pointer captured here would make it hold itself
    // alive. The weak one is locked when the banner is tapped; with the service gone the callback
    // does nothing, otherwise s keeps it alive until the navigation ends.
    std::weak_ptr<INotificationService> weak = service;
    service->showNotification(Qt::white, QStringLiteral("Pedido #101 de Ana Maria, entrega na Rua das Flores"), std::chrono::seconds(15),
                              QStringLiteral("delivery_dining"), 101,
                              [weak](std::optional<QString>) -> QCoro::Task<void> {
                                  if (auto s = weak.lock()) co_await s->goToRoute(QStringLiteral("/delivery/"));
                              },
                              Qt::black, QStringLiteral("Novo Pedido Recebido"));
}

}  // namespace

TEST_F(RootViewTest, ABannerReachedByItsShortcutTakesTheUserToTheDeskThroughTheRealRouter)
{
    for (bool montado : {true, false}) {
        SCOPED_TRACE(montado);
        RootView v;
        v.start(std::make_shared<NotificationRoot>(montado), QSize(1280, 720));
        ASSERT_TRUE(QTest::qWaitFor([&] { return v.router().currentPath() == QStringLiteral("/dashboard/"); }, 3000));
        (void)v.router().push(QStringLiteral("/extra"));
        QTest::qWait(30);
        v.window.activateWindow();
        // Focus is reported for the active window, so without this wait the focus checks below
        // could fail for reasons outside the app.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&v.window));
        auto* campo = v.router().currentPage()->findChild<QLineEdit*>(QStringLiteral("campo"));
        ASSERT_NE(campo, nullptr);
        campo->setFocus();

        // The root module binds the one service; its banner leaves the focus where it is.
        ASSERT_TRUE(v.injector.isBound<INotificationService>());
        auto service = v.injector.get<INotificationService>();
        EXPECT_EQ(service, v.injector.get<INotificationService>());
        novoPedido(service);
        // Long enough for the card to appear and, if it did so, to grab the focus.
        QTest::qWait(600);
        EXPECT_EQ(QApplication::focusWidget(), campo);
        auto* card = v.window.findChild<SnackBarNotification*>();
        ASSERT_NE(card, nullptr);
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        // Pictures are taken in the mounted pass only, and the check that the card still fits a
        // 400 x 480 window runs just then. The size is put back for the steps that follow.
        if (montado && !dir.isEmpty()) {
            v.window.grab().save(dir + QStringLiteral("/notificacao_raiz_1280x720.png"));
            v.window.resize(400, 480);
            QTest::qWait(30);
            v.window.grab().save(dir + QStringLiteral("/notificacao_raiz_400x480.png"));
            EXPECT_TRUE(v.window.rect().contains(card->geometry()));
            v.window.resize(1280, 720);
            QTest::qWait(30);
        }

        // Ctrl+Shift+N focuses it, Enter taps it: the page closes and the desk opens.
        const QByteArray antes = errorLogToday();
        // The key goes to the text field, which has the focus: the shortcut has to work while the
        // user is typing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), card);
        QTest::keyClick(card, Qt::Key_Return);
        if (montado) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return v.router().currentPath() == QStringLiteral("/delivery/"); }, 3000));
            EXPECT_EQ(v.router().stackPaths(), (QStringList{QStringLiteral("/dashboard/"), QStringLiteral("/delivery/")}));
        } else {
            // Not mounted yet: logged, and the user stays where the closing stopped.
            ASSERT_TRUE(QTest::qWaitFor([&] { return errorLogToday().mid(antes.size()).contains("Rota não encontrada: /delivery/"); }, 3000));
            EXPECT_EQ(v.router().stackPaths(), QStringList{QStringLiteral("/dashboard/")});
        }
        // The tap removes the card in both passes, even when the navigation fails.
        EXPECT_EQ(v.window.findChild<SnackBarNotification*>(), nullptr);
        // TearDown knows only the fixture's view, so this one is stopped by hand before it goes
        // out of scope and the next pass begins.
        v.stop();
    }
}
